;#IFDEF	PAL
	nop
	dc.b	"a;#b",0
;#  ifdef  PAL  
;#endif
;# 
;#;#ENDIF
;#Endif
