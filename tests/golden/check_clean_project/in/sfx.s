; sfx.s -- sound effects, included through a nested list file
;#IFDEF SOUND
sfx_jump:	dc.b	"jump;1",0		; the ; inside quotes stays
sfx_land:	dc.b	"land",0
	even
;#ENDIF
