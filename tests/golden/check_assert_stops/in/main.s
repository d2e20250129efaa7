;#IFDEF PAL
;#ASSERT not reached
;#ENDIF
;# what
