; Game entry point
Start:	MOVE.L #0,D0	; clear
	MOVE.W #50,Rate
	BSR PlaySound
PlaySound:
	RTS
