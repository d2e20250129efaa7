start:
	move.w	#312,d0
	bsr	init
init:
	move.w	#$7fff,$dff096		; all DMA off
	rts				; back
init:
