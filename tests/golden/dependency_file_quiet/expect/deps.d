out.s: main.s
main.s:
