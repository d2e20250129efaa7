; Copper list set-up
;#IFDEF PAL
lines	equ	256
;#ELSE
lines	equ	200
;#ENDIF
	move.w	#lines,d0
	mvoe.w	d0,d1
