play:
	rts
