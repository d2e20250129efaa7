; video.s -- frame timing for PAL and NTSC machines
;#IFDEF PAL
lines_per_frame	equ	312
frames_per_sec	equ	50
;#ELSE
;#IFDEF NTSC
lines_per_frame	equ	262
frames_per_sec	equ	60
;#ELSE
;#ASSERT define PAL or NTSC for video.s
;#ENDIF
;#ENDIF

init_video:
	move.w	#$7fff,$dff096		; all DMA off
	rts

wait_frame:
	move.l	$dff004,d0		; beam position
	and.l	#$1ff00,d0
	cmp.l	#lines_per_frame<<8-$1000,d0
	bne.s	wait_frame
	rts
