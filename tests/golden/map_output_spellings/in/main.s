	nop
	move.l	d0,d1
