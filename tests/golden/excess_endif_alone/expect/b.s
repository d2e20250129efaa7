;#IFDEF X
	C
;#ENDIF
	D
