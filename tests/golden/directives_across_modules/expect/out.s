	JSR PlaySound
	RTS
