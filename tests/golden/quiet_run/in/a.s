	NOP
