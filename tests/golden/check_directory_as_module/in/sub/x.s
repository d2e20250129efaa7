	x
