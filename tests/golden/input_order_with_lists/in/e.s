	DC.B 'E'
