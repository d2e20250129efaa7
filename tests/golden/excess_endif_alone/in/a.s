	A
;#ENDIF
	B
