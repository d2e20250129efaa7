start:
	bsr	init
init:
	move.w	#312,d0
	rts
start:
	bsr	init
play:
	rts
