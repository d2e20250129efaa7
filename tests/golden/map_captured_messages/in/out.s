; Game entry point
	move.w	#50,d0
Start:	bsr	InitVideo
	bsr	PlaySound
	rts
; Video set-up
InitVideo:
	move.w	#$7fff,$dff096
	rts
PlaySound:
	move.w	#$1c0,d1
	moveq	#0,d2
	rts
