	FX
