; code.s
;;#IFDEF PAL
	move.w	#312,d0
;;#ELSE
;	move.w	#262,d0
;;#ENDIF
	rts
