	b
