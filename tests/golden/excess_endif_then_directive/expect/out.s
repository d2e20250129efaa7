	A
	B
