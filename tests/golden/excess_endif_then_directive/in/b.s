	D
