	xy
