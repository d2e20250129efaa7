; soundplayer.s -- a long name: Brindle reaches it through a temporary file
;#IFDEF SOUND
init_sound:
	move.w	#$000f,$dff096		; audio DMA off
	rts

play_sound:
	move.w	#frames_per_sec,d0	; tempo follows the frame rate
	rts
;#ENDIF
