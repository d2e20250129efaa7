// Inside the platform layer: small mode's cut of the comments, made while
// the line writer copies a run, 64 bytes at a time.
#ifndef BRINDLE_PLATFORM_COMMENT_CUT_H_
#define BRINDLE_PLATFORM_COMMENT_CUT_H_

#include <cstddef>

// Copies whole lines from[0, size), each ending with CR LF or LF alone and
// none holding a lone CR, to to with small mode's cut made in each: the
// first ";" outside double quotes and all after it go, and so do the blanks
// in front of it (in a line whose every ";" stands between quotes, the
// blanks at its end); a line with no ";" stays as it is. A line left empty
// is not copied at all, and each other line ends with CR LF. The end of the
// copy. The 128 bytes after from[size - 1] must be readable, and to must
// have room for size * 3 / 2 + 64 bytes.
char* CutComments(const char* from, std::size_t size, bool wide, char* to);

#endif  // BRINDLE_PLATFORM_COMMENT_CUT_H_
