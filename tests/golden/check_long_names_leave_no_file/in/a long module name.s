;#IFDEF PAL
	nop
