;#IFDEF FAST
	BSR Fast ; quick path
;#ELSE
	BSR Slow ; careful path
;#ENDIF
; a plain comment
