	NEW
