	move.w	d0,d2
