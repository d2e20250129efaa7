	NOP
	NOP
