	SUB
