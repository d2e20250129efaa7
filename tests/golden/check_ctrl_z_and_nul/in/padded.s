	nop
