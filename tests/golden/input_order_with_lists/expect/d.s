	DC.B 'D'
