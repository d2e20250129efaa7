	section	code,code
start:	lea	stack_top,sp		
	bsr	init_video
main_loop:
	bsr	wait_frame
	btst	#6,$bfe001		
	bne.s	main_loop
	moveq	#0,d0
	rts
title:	dc.b	"Brindle demo; two builds",0
	even
lines_per_frame	equ	262
frames_per_sec	equ	60
init_video:
	move.w	#$7fff,$dff096		
	rts
wait_frame:
	move.l	$dff004,d0		
	and.l	#$1ff00,d0
	cmp.l	#lines_per_frame<<8-$1000,d0
	bne.s	wait_frame
	rts
