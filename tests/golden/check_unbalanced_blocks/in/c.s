	nop
;#ENDIF
	not a directive
;#ENDIF
	never reached
