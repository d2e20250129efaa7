	MOVE.W #0,D0
;#IFDEF PAL
	MOVE.W #50,D1
;#ELSE
;# assert NTSC timing is Not done
	MOVE.W #60,D1
;#ENDIF
