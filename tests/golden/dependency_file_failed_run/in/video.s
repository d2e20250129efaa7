init:
;#IFNDEF PAL
;#ASSERT PAL or NTSC?
;#ENDIF
	rts
