; code.s
;#IFDEF PAL
	move.w	#312,d0	; lines
;#ENDIF
	dc.b	"a;b"  ; text
	rts
