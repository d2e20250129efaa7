; main.s -- start-up and main loop of the example game
; Builds: -dPAL or -dNTSC, and -dSOUND for music and effects.

	section	code,code

start:	lea	stack_top,sp		; our own stack
	bsr	init_video
;#IFDEF SOUND
	bsr	init_sound		; only in builds with sound
;#ENDIF
main_loop:
	bsr	wait_frame
;#IFDEF SOUND
	bsr	play_sound
;#ENDIF
	btst	#6,$bfe001		; left mouse button?
	bne.s	main_loop
	moveq	#0,d0
	rts

title:	dc.b	"Brindle demo; two builds",0
	even
