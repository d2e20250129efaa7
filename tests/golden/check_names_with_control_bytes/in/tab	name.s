;#oops
