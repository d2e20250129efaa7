;#IFDEF Sound
	JSR PlaySound
;#ENDIF
	RTS
