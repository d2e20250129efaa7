// Inside the scans: small mode's cut of the comments, written once over the
// functions that find the bytes it looks at and move 64 bytes, which
// comment_cut.cc gives it in sixteen-byte lanes and comment_cut_avx2.cc in
// thirty-two-byte ones.
#ifndef BRINDLE_SCAN_COMMENT_CUT_LOOP_H_
#define BRINDLE_SCAN_COMMENT_CUT_LOOP_H_

#include <cstddef>
#include <cstdint>

// Private to each file that includes it, as byte_masks.h is.
namespace {

// Where CR, LF, ";" and double quotes stand in one block of 64 (bit k is
// byte k): what cutting comments off lines looks at.
struct CutMasks {
  std::uint64_t cr = 0, lf = 0, semicolon = 0, quote = 0;
};

// The end of a line's text once the blanks in front of end are gone.
__attribute__((always_inline)) inline char* DropBlanks(char* start, char* end) {
  while (end != start && end[-1] == ' ') --end;
  return end;
}

// The lines at from[0, size) copied to to with each comment cut off, as
// CutComments says, 64 bytes at a time. Only the bytes the masks point at
// are looked at one by one (line feeds, ";" and double quotes); what lies
// between them is copied with one move of 64 bytes a piece, as ExpandLines
// (line_feeds_loop.h) does, and the output is looked at again only where a cut
// drops blanks.
// Always inlined, so that the wide masks are worked out inside the loop.
template <CutMasks (*Masks)(const char*), void (*Copy)(char*, const char*)>
__attribute__((always_inline)) inline char* CutLines(const char* from, std::size_t size, char* to) {
  char* lineOut = to;            // where the current line's text starts in the copy
  bool cutting = false;          // a ";" outside quotes was met: the rest of the line goes
  bool inQuotes = false;         // between double quotes
  bool quotedSemicolon = false;  // a ";" stood between quotes: blanks at the end go
  std::uint64_t crBefore = 0;
  // A cut line ends with CR LF unless nothing of it is left.
  auto endLine = [&] {
    if (to != lineOut) {
      *to++ = '\r';
      *to++ = '\n';
    }
    lineOut = to;
  };
  for (std::size_t block = 0; block < size; block += 64) {
    const char* p = from + block;
    CutMasks m = Masks(p);
    std::size_t blockSize = size - block < 64 ? size - block : 64;
    std::uint64_t own = blockSize == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << blockSize) - 1;
    std::uint64_t lone = m.lf & ~((m.cr << 1) | crBefore);
    crBefore = m.cr >> 63;
    std::uint64_t events = (m.lf | m.semicolon | m.quote) & own;
    std::size_t done = 0;  // bytes of the block copied or passed over
    while (events) {
      std::size_t at = static_cast<std::size_t>(__builtin_ctzll(events));
      std::uint64_t bit = std::uint64_t{1} << at;
      if (cutting) {
        // Everything up to the line feed goes.
        std::uint64_t lineFeeds = events & m.lf;
        if (!lineFeeds) break;
        at = static_cast<std::size_t>(__builtin_ctzll(lineFeeds));
        endLine();
        done = at + 1;
        cutting = inQuotes = quotedSemicolon = false;
        events &= ~((std::uint64_t{2} << at) - 1);
        continue;
      }
      events &= events - 1;
      if (bit & m.lf) {
        if (quotedSemicolon) {
          // Cut at the line's end: its own CR and the blanks before it go.
          Copy(to, p + done);
          to += at - done;
          if (to != lineOut && to[-1] == '\r') --to;
          to = DropBlanks(lineOut, to);
          endLine();
          done = at + 1;
          quotedSemicolon = false;
        } else {
          if (bit & lone) {
            Copy(to, p + done);
            to += at - done;
            *to++ = '\r';
            done = at;
          }
          lineOut = to + (at + 1 - done);
        }
        inQuotes = false;
      } else if (bit & m.quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        quotedSemicolon = true;
      } else {
        Copy(to, p + done);
        to += at - done;
        to = DropBlanks(lineOut, to);
        cutting = true;
      }
    }
    if (!cutting) {
      Copy(to, p + done);
      to += blockSize - done;
    }
  }
  return to;
}

}  // namespace

#endif  // BRINDLE_SCAN_COMMENT_CUT_LOOP_H_
