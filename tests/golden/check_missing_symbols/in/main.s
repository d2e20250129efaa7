;#IFDEF
	nop
;#ENDIF
;#IFNDEF   
	nop
;#ENDIF
;#DEFINE
;#UNDEF
;#IFDEF PAL
;#DEFINE
;#ENDIF
