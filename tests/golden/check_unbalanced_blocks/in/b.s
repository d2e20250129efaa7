;#IFDEF PAL
;#IFNDEF SOUND
	nop
;#ELSE
;#IFDEF X
;#ENDIF
	last
