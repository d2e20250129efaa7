	DC.B 'B'
