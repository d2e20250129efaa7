	nop
;#ENDIF
;#IFDEF PAL
	pal
;#IFDEF	SOUND
;#DEFINE LATE
;#ENDIF
	never read
