PlaySound:
	RTS
