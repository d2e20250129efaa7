a
b
cd

