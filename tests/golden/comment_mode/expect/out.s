	NOP ; kept with its comment
;;#IFDEF DEBUG
;	BSR Trace ; debug only
;
;;#ELSE
	NOP
;;#ENDIF
;	MOVE.L D0,D1 ;#DEFINE DONE
;	DC.B ";#",0
	DC.B 1 ;#   
;;#IFNDEF DONE
;	NOT_DONE
;;#IFDEF NEVER
;	NEVER
