; Video set-up
InitVideo:
;#IFNDEF PAL
	move.w	#$0020,$dff1dc
;#ENDIF
	move.w	#$7fff,$dff096
	rts
