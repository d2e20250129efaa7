;#IFDEF SOUND
	bsr	init_sound
	move.w d0,d1 ;#ENDIF
label:	;#IFDEF PAL
* a star comment ;#ENDIF
	; a note ;#IFDEF SOUND
	;#ENDIF
