	nop
;#ASSERT PAL builds only
