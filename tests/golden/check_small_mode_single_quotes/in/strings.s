greeting:
	dc.b	'hi; there',0
	dc.b	"ok; here",0	; double quotes keep it
	move.l	d0,d1 ; it's fine
