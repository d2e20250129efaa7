;#IFNDEF PAL
;#ASSERT PAL builds only
;#ENDIF
	d
;#DEFNE X
