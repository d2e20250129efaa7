start:
	bsr	init
