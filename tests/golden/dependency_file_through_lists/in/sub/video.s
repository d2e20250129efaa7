init:
;#IFDEF PAL
	move.w	#312,d0
;#ENDIF
	rts
