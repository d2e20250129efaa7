; Copper list set-up
lines	equ	256
	move.w	#lines,d0
	mvoe.w	d0,d1
