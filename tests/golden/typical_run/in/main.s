; Game entry point
Start:	MOVE.L #0,D0	; clear
;#IFDEF PAL
	MOVE.W #50,Rate
;#ELSE
	MOVE.W #60,Rate
;#ENDIF
	BSR PlaySound
