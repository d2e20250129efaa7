; the game
start:		; entry
;#IFDEF NTSC
	move.w	#262,d0
;#ENDIF
	; nothing here
	bsr	init	; on
