; main.s -- start-up and main loop of the example game
; Builds: -dPAL or -dNTSC, and -dSOUND for music and effects.
	section	code,code
start:	lea	stack_top,sp		; our own stack
	bsr	init_video
	bsr	init_sound		; only in builds with sound
main_loop:
	bsr	wait_frame
	bsr	play_sound
	btst	#6,$bfe001		; left mouse button?
	bne.s	main_loop
	moveq	#0,d0
	rts
title:	dc.b	"Brindle demo; two builds",0
	even
; video.s -- frame timing for PAL and NTSC machines
lines_per_frame	equ	312
frames_per_sec	equ	50
init_video:
	move.w	#$7fff,$dff096		; all DMA off
	rts
wait_frame:
	move.l	$dff004,d0		; beam position
	and.l	#$1ff00,d0
	cmp.l	#lines_per_frame<<8-$1000,d0
	bne.s	wait_frame
	rts
; soundplayer.s -- a long name: Brindle reaches it through a temporary file
init_sound:
	move.w	#$000f,$dff096		; audio DMA off
	rts
play_sound:
	move.w	#frames_per_sec,d0	; tempo follows the frame rate
	rts
; sfx.s -- sound effects, included through a nested list file
sfx_jump:	dc.b	"jump;1",0		; the ; inside quotes stays
sfx_land:	dc.b	"land",0
	even
