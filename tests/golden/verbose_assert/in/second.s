init:

;#IFDEF NTSC
	move.w	#$0020,$dff1dc
	move.w	#$0000,$dff1dc
;#ENDIF
	move.w	#$7fff,$dff096		; all DMA off
	rts				; back
