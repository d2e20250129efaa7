// Inside the scans: the 32-byte forms of the scans' loops, which the public
// functions of run_scan.cc, line_feeds.cc and comment_cut.cc call when they
// are asked to scan wide. Where the build is for x86-64 (with GCC or Clang,
// and without BRINDLE_FALLBACKS), CMake takes their AVX2 forms from the
// files NAME_avx2.cc; elsewhere it takes narrow_only.cc, whose stand-ins are
// never called, since WideScanAvailable() is false there and wide is asked
// for only where it is true.
#ifndef BRINDLE_SCAN_WIDE_SCANS_H_
#define BRINDLE_SCAN_WIDE_SCANS_H_

#include <cstddef>
#include <cstdint>

#include "scan/scan.h"

// Where a run's scan notes the empty lines it passes (offsets from the run's
// start), when they may stay inside the run.
struct EmptyNotes {
  std::size_t runStart = 0;
  std::uint32_t* starts = nullptr;
  std::size_t count = 0;
};

namespace wide {

// The end of a run of plain lines, as FindPlainRunEnd finds it; where
// notes has room (starts), empty lines stay inside the run and are noted
// there (run_scan.cc).
RunEnd PlainRunEnd(LineMark mark, const char* data, std::size_t pos, std::size_t end,
                   BlockFaults& last, EmptyNotes& notes);

// ExpandLineFeeds and ExpandEveryLineFeed (line_feeds.cc).
char* ExpandLines(const char* from, std::size_t size, bool crBefore, char* to);
char* ExpandEvery(const char* from, std::size_t size, bool withoutEmptyLines, char* to);

// CopyWithoutEmptyLines (line_feeds.cc).
char* CopyStretches(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                    std::size_t count, char* to);

// CutComments (comment_cut.cc).
char* CutLines(const char* from, std::size_t size, char* to);

}  // namespace wide

#endif  // BRINDLE_SCAN_WIDE_SCANS_H_
