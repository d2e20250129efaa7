// The scans for LFs: a CR put before each lone LF of a run, 64 bytes at a
// time with bit masks, a run copied without its empty lines, and the count
// of the LFs in a text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/byte_masks.h"
#include "scan/line_feeds_loop.h"
#include "scan/scan.h"
#include "scan/wide_scans.h"

namespace {

// Where CR and LF stand in the block of 64 at p: all that the copy that puts
// CR before lone LFs looks at (the rare bytes are left out).
__attribute__((always_inline)) inline ByteMasks NarrowLineEndMasks(const char* p) {
  BlockBits crBits, lfBits;
  for (int part = 0; part < 4; ++part) {
    Bytes16 bytes = Load(p + 16 * part);
    crBits.Add(part, bytes == Splat('\r'));
    lfBits.Add(part, bytes == Splat('\n'));
  }
  ByteMasks m;
  m.cr = crBits.Mask();
  m.lf = lfBits.Mask();
  return m;
}

// Where LF stands in the block of 64 at p, for lines that hold no CR.
__attribute__((always_inline)) inline ByteMasks NarrowLineFeedMasks(const char* p) {
  BlockBits lfBits;
  for (int part = 0; part < 4; ++part) lfBits.Add(part, Load(p + 16 * part) == Splat('\n'));
  ByteMasks m;
  m.lf = lfBits.Mask();
  return m;
}

}  // namespace

char* CopyWithoutEmptyLines(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                            std::size_t count, bool wide, char* to) {
  if (wide) return wide::CopyStretches(from, size, emptyLines, count, to);
  return CopyStretches<NarrowCopy>(from, size, emptyLines, count, to);
}

char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to) {
  if (wide) return wide::ExpandLines(from, size, crBefore, to);
  return ExpandLines<NarrowLineEndMasks, NarrowHalfCopy>(from, size, crBefore, to);
}

char* ExpandEveryLineFeed(const char* from, std::size_t size, bool withoutEmptyLines, bool wide,
                          char* to) {
  if (wide) return wide::ExpandEvery(from, size, withoutEmptyLines, to);
  if (withoutEmptyLines)
    return ExpandLines<NarrowLineFeedMasks, NarrowHalfCopy, true>(from, size, false, to);
  return ExpandLines<NarrowLineFeedMasks, NarrowHalfCopy>(from, size, false, to);
}

// Sixteen bytes a step: each step's matches are counted in sixteen byte-wide
// counters, added up before they can overflow.
std::size_t CountLineFeeds(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  const Bytes16 lf = Splat('\n');
  while (end - p >= 16) {
    Counts16 counts = {};
    for (int steps = 0; steps < 255 && end - p >= 16; ++steps, p += 16)
      counts -= __builtin_convertvector(Load(p) == lf, Counts16);
    count += SumOfLanes(counts);
  }
  for (; p < end; ++p) count += *p == '\n';
  return count;
}
