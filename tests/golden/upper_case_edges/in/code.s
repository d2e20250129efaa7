;#IFDEF @AZ[`AZ{
	nop ; both edges upper-cased, nothing else
;#ENDIF
;#IFDEF @AZ[`az{
	nop ; never: the command line holds no small letters
;#ENDIF
;#IFDEF `A
	rts ; a became A, the backquote stayed
;#ENDIF
;#IFDEF Z{
	rts ; z became Z, the brace stayed
;#ENDIF
;#IFDEF @az[
	illegal
;#ENDIF
