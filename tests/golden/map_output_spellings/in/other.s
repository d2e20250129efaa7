	other
	other
