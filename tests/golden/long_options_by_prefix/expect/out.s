	move.w	#312,d0	
	dc.b	"a;b"
	rts
