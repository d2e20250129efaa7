	q
