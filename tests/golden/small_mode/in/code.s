	MOVE.L D0,D1   ; copy the count
	DC.B "a;b",0 ; a quoted semicolon
	DC.B 'a;b',0 ; single quotes protect nothing
	RTS	; the tab stays
; a full-line comment
    ; an indented comment
		; a tab-indented comment
   

	DC.B "x;y"   
	NOP   
	DC.B "open;quote ; kept   
;#DEFINE X
Label:
