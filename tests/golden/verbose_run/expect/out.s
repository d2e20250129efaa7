start:
	move.w	#312,d0
	bsr	init
a
b
c
d
