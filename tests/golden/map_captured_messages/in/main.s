; Game entry point
;#IFDEF PAL
	move.w	#50,d0
;#ELSE
	move.w	#60,d0
;#ENDIF
Start:	bsr	InitVideo
	bsr	PlaySound
	rts
