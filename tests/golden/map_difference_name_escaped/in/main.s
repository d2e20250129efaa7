	move.w	d0,d1
