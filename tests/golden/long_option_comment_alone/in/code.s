;#IFDEF PAL
	move.w	#312,d0 ; pal
;#ENDIF
	rts ; done
