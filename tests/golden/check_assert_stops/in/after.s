;# nope
