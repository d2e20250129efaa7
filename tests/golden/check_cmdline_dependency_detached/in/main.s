	nop
