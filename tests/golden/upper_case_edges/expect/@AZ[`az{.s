	nop ; both edges upper-cased, nothing else
	rts ; a became A, the backquote stayed
	rts ; z became Z, the brace stayed
