game-pal.s: game.lst sound.lst sfx.lst main.s video.s soundplayer.s sfx.s
game.lst:
sound.lst:
sfx.lst:
main.s:
video.s:
soundplayer.s:
sfx.s:
