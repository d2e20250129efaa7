	DC.B 'G'
