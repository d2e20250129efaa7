	nop
;#ASSERT not for this build
