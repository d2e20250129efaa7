	RTS
