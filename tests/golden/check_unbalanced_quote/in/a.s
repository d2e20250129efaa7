	a
