	nop
	rts
	lost
