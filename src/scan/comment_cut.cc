// Small mode's cut of the comments: each line of a run copied without its
// comment, 64 bytes at a time with bit masks.
#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/comment_cut_loop.h"
#include "scan/scan.h"
#include "scan/wide_scans.h"

namespace {

// Where CR, LF, ";" and double quotes stand in the block of 64 at p.
__attribute__((always_inline)) inline CutMasks NarrowCutMasks(const char* p) {
  const Bytes16 cr = Splat('\r'), lf = Splat('\n'), semicolon = Splat(';'), quote = Splat('"');
  BlockBits crBits, lfBits, semicolonBits, quoteBits;
  for (int part = 0; part < 4; ++part) {
    Bytes16 bytes = Load(p + 16 * part);
    crBits.Add(part, bytes == cr);
    lfBits.Add(part, bytes == lf);
    semicolonBits.Add(part, bytes == semicolon);
    quoteBits.Add(part, bytes == quote);
  }
  CutMasks m;
  m.cr = crBits.Mask();
  m.lf = lfBits.Mask();
  m.semicolon = semicolonBits.Mask();
  m.quote = quoteBits.Mask();
  return m;
}

}  // namespace

char* CutComments(const char* from, std::size_t size, bool wide, char* to) {
  if (wide) return wide::CutLines(from, size, to);
  return CutLines<NarrowCutMasks, NarrowCopy>(from, size, to);
}

std::size_t LengthWithoutComment(std::string_view line, std::string& scratch) {
  // The line with a line end, the bytes the cut reads past it, and room
  // for its copy.
  std::size_t size = line.size() + 1;
  scratch.assign(line);
  scratch.resize(size + 128 + size / 2 * 3 + 128, '\n');
  char* to = scratch.data() + size + 128;
  std::size_t copied = static_cast<std::size_t>(CutComments(scratch.data(), size, false, to) - to);
  return copied == 0 ? 0 : copied - 2;
}
