	MOVE.L D0,D1
	DC.B "a;b",0
	DC.B 'a
	RTS	
		
   
	DC.B "x;y"
	NOP   
	DC.B "open;quote ; kept
Label:
