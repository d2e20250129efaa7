PlaySound:
;#IFDEF PAL
	move.w	#$1c0,d1
;#ENDIF
	moveq	#0,d2
	rts