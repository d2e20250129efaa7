	move.l	#EDIGITS,d2	;# of nibbles in the fraction
	rts
