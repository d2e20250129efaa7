start:
	bsr	init
init:
