;#IFDEF LATE
;#ASSERT LATE came from lines no build reaches
;#ENDIF
	c
