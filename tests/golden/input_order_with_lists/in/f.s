	DC.B 'F'
