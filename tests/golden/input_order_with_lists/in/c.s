	DC.B 'C'
