	A
