	bsr	play
