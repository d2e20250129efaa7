	nop
;#ELSE
	left out
;#ENDIF
	kept
