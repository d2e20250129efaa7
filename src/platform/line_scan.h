// Inside the platform layer: the byte scans of the line reader and writer,
// sixteen or thirty-two bytes at a time.
#ifndef BRINDLE_PLATFORM_LINE_SCAN_H_
#define BRINDLE_PLATFORM_LINE_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr char CtrlZ = '\x1A';

// What one block of 64 bytes of a read buffer holds for a run of plain lines:
// bit k stands for byte k. A fault is a byte where the run must stop: a CR
// without its LF, an empty line, NUL, Ctrl-Z or the mark. A line may end with
// CR LF or with LF alone.
struct BlockFaults {
  static constexpr std::size_t None = ~std::size_t{0};
  std::size_t block = None;  // offset of the block in the buffer
  LineMark mark = LineMark::None;
  std::uint64_t lineFeeds = 0;
  std::uint64_t loneLineFeeds = 0;  // the line feeds no CR stands before
  std::uint64_t faults = 0;
};

// True when the processor can find runs 32 bytes at a time (AVX2).
bool WideScanAvailable();

// The first byte at or after p that ends or interrupts a line (CR, LF, NUL,
// Ctrl-Z); end when none does.
const char* FindSpecial(const char* p, const char* end);

// Where a run of plain lines ends, and how its lines end.
struct RunEnd {
  std::size_t end = 0;
  bool lineFeedEnds = false;  // some line ends with LF alone
};

// The end of the run of plain lines (see ReadPlainLines) that starts at pos,
// a line start, in data[0, end); pos itself when the first line is not
// plain. The bytes at end and after it must be readable up to 64 + 1 bytes
// past the last whole block. last keeps the block the run ended in, since
// the next run starts there too.
RunEnd FindPlainRunEnd(const char* data, std::size_t pos, std::size_t end, LineMark mark, bool wide,
                       BlockFaults& last);

// Copies from[0, size) to to with a CR put in front of every LF that no CR
// stands before (crBefore: from[-1] is a CR), 64 bytes at a time; the end
// of the copy. The 128 bytes after from[size - 1] must be readable (a read
// buffer has them), and to must have room for 2 * size + 64 bytes.
char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to);

// Copies whole lines from[0, size), each ending with CR LF or LF alone and
// none holding a lone CR, to to with small mode's cut made in each: the
// first ";" outside double quotes and all after it go, and so do the blanks
// in front of it (in a line whose every ";" stands between quotes, the
// blanks at its end); a line with no ";" stays as it is. A line left empty
// is not copied at all, and each other line ends with CR LF. The end of the
// copy. The 128 bytes after from[size - 1] must be readable, and to must
// have room for size * 3 / 2 + 64 bytes.
char* CutComments(const char* from, std::size_t size, bool wide, char* to);

#endif  // BRINDLE_PLATFORM_LINE_SCAN_H_
