	DC.B 'A'
