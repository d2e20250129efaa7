;#IFDEF PAL
	pal
;#ENDIF
