// The byte engine: pure functions over memory that find line ends and runs
// of plain lines, put a CR before each lone LF, leave out empty lines and
// make small mode's cut of the comments, 16, 32 or 64 bytes at a time. It
// reads and writes no file; the line reader and writer in lines/ call it on
// their buffers.
#ifndef BRINDLE_SCAN_SCAN_H_
#define BRINDLE_SCAN_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What else ends a run of plain lines: nothing, any ";", or a ";#".
enum class LineMark { None, Semicolon, Directive };

// A run of plain lines, as the line reader hands it over.
struct PlainRun {
  std::string_view Lines;         // whole lines with their own line ends, in the read buffer
  std::size_t EmptyLines = 0;     // empty lines passed over in front of them
  bool LineFeedEnds = false;      // some line ends with LF alone; else each with CR LF
  bool OnlyLineFeedEnds = false;  // every line ends with LF alone
  const std::uint32_t* EmptyInside = nullptr;  // where the empty lines inside Lines start, in
  std::size_t EmptyInsideCount = 0;            // order: offsets into Lines
};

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
  bool lineFeedEnds = false;      // some line ends with LF alone
  bool onlyLineFeedEnds = false;  // every line ends with LF alone
  std::size_t emptyLines = 0;     // empty lines inside the run, noted in emptyLines
  bool beforeFault = false;       // the line at end holds a fault, so no run starts there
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

// Copies from[0, size) to to with a CR put in front of every LF that no CR
// stands before (crBefore: from[-1] is a CR), 64 bytes at a time; the end
// of the copy. The 128 bytes after from[size - 1] must be readable (a read
// buffer has them), and to must have room for 2 * size + 64 bytes.
char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to);

// The same for lines that all end with LF alone (from[0, size) holds no
// CR): a CR is put in front of every LF. withoutEmptyLines: from[0] starts
// a line, and each empty line (an LF at the start or after another LF) is
// left out instead.
char* ExpandEveryLineFeed(const char* from, std::size_t size, bool withoutEmptyLines, bool wide,
                          char* to);

// Copies from[0, size) to to, 64 bytes a move, leaving out the empty lines
// (CR LF or LF alone) that start at the count offsets of emptyLines, in
// order; the end of the copy. The 64 bytes after from[size - 1] must be
// readable, and to must have room for size + 64 bytes.
char* CopyWithoutEmptyLines(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                            std::size_t count, bool wide, char* to);

// Copies whole lines from[0, size), each ending with CR LF or LF alone and
// none holding a lone CR, to to with small mode's cut made in each: the
// first ";" outside double quotes and all after it go, and so do the blanks
// in front of it (in a line whose every ";" stands between quotes, the
// blanks at its end); a line with no ";" stays as it is. A line left empty
// is not copied at all, and each other line ends with CR LF. The end of the
// copy. The 128 bytes after from[size - 1] must be readable, and to must
// have room for size * 3 / 2 + 64 bytes.
char* CutComments(const char* from, std::size_t size, bool wide, char* to);

// The length of line (one line, without its line end) once small mode's cut
// has been made in it, as CutComments makes it in each line of a run;
// scratch is room to work in.
std::size_t LengthWithoutComment(std::string_view line, std::string& scratch);

// The number of line feeds in text, so of lines in a run of plain lines
// whichever way they end.
std::size_t CountLineFeeds(std::string_view text);

#endif  // BRINDLE_SCAN_SCAN_H_
