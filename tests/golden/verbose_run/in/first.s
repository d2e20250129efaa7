start:
;#IFDEF NTSC
	move.w	#262,d0
;#ELSE
	move.w	#312,d0
;#ENDIF

	bsr	init
