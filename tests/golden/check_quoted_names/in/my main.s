	main
