My\ Game.s: game.lst sub/parts.lst main.s sub/video.s sound\ $$fx\#1.s
game.lst:
sub/parts.lst:
main.s:
sub/video.s:
sound\ $$fx\#1.s:
