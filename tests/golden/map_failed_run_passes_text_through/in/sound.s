Play:
	rts
