	B
