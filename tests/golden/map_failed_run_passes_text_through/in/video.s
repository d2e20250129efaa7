Init:
	move.w	#0,d0
;#IFNDEF PAL
;# assert NTSC timing is not done
;#ENDIF
	rts
