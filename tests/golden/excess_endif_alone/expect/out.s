	A
	B
	D
