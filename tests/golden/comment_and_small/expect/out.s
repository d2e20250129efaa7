;;#IFDEF FAST
;	BSR Fast ; quick path
;;#ELSE
	BSR Slow
;;#ENDIF
