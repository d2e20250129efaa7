// Inside the platform layer: the line reader's byte scans, sixteen or
// thirty-two bytes at a time: the next line end and runs of plain lines.
#ifndef BRINDLE_PLATFORM_RUN_SCAN_H_
#define BRINDLE_PLATFORM_RUN_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr char CtrlZ = '\x1A';

// What one block of 64 bytes of a read buffer holds for a run of plain lines:
// bit k stands for byte k. A fault is a byte where the run must stop: a CR
// without its LF, NUL, Ctrl-Z or the mark. An empty line ends a run too,
// unless the run may hold empty lines. A line may end with CR LF or with LF
// alone.
struct BlockFaults {
  static constexpr std::size_t None = ~std::size_t{0};
  std::size_t block = None;  // offset of the block in the buffer
  LineMark mark = LineMark::None;
  std::uint64_t lineFeeds = 0;
  std::uint64_t loneLineFeeds = 0;  // the line feeds no CR stands before
  std::uint64_t faults = 0;
  std::uint64_t emptyStarts = 0;  // the first bytes of empty lines
  std::uint64_t emptyAfter = 0;   // the line feeds an empty line follows (it may start in the
                                  // next block)
};

// How many empty lines one run may hold at most; a run that meets more ends
// in front of the line feed the next one follows.
constexpr std::size_t EmptyLineRoom = 1024;

// True when the processor can find runs 32 bytes at a time (AVX2).
bool WideScanAvailable();

// The first byte at or after p that ends or interrupts a line (CR, LF, NUL,
// Ctrl-Z); end when none does.
const char* FindSpecial(const char* p, const char* end);

// Where a run of plain lines ends, and how its lines end.
struct RunEnd {
  std::size_t end = 0;
  bool lineFeedEnds = false;  // some line ends with LF alone
  bool onlyLineFeedEnds = false;  // every line ends with LF alone
  std::size_t emptyLines = 0;  // empty lines inside the run, noted in emptyLines
  bool beforeFault = false;    // the line at end holds a fault, so no run starts there
};

// The end of the run of plain lines (see ReadPlainLines) that starts at pos,
// a line start, in data[0, end); pos itself when the first line is not
// plain. The bytes at end and after it must be readable up to 64 + 1 bytes
// past the last whole block. last keeps the block the run ended in, since
// the next run starts there too. With emptyLines (room for EmptyLineRoom),
// empty lines stay inside the run, and where each starts is noted there as
// an offset from pos, in order; with null, they end the run.
RunEnd FindPlainRunEnd(const char* data, std::size_t pos, std::size_t end, LineMark mark, bool wide,
                       BlockFaults& last, std::uint32_t* emptyLines);

#endif  // BRINDLE_PLATFORM_RUN_SCAN_H_
