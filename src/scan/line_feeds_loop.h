// Inside the scans: the copies that put a CR before lone LFs and that leave
// out empty lines, written once over the functions that find the LFs and
// move 64 bytes, which line_feeds.cc gives them in sixteen-byte lanes and
// line_feeds_avx2.cc in thirty-two-byte ones.
#ifndef BRINDLE_SCAN_LINE_FEEDS_LOOP_H_
#define BRINDLE_SCAN_LINE_FEEDS_LOOP_H_

#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"

// Private to each file that includes it, as byte_masks.h is.
namespace {

// The lines at from[0, size) copied to to with a CR put in front of each lone
// LF; with DropEmpty (lines that all end with LF alone), each empty line, an
// LF at the start or after another, is left out instead. Each half block of
// 32 bytes is moved whole, then from each LF in it on: the 32 bytes from the
// LF go one place further on, after the CR put in its place (or, for an
// empty line, the 32 bytes after it one place back, over it), so an LF
// costs one move and the bytes up to the next LF or the half's end land
// where they belong. The last block is read whole and the moves past it
// too, so 128 bytes after the lines must be readable; the moves write up to
// 64 bytes past the copy.
// Always inlined, so that the wide masks are worked out inside the loop.
template <ByteMasks (*Masks)(const char*), void (*HalfCopy)(char*, const char*),
          bool DropEmpty = false>
__attribute__((always_inline)) inline char* ExpandLines(const char* from, std::size_t size,
                                                        bool crBefore, char* to) {
  std::uint64_t before = crBefore;
  std::uint64_t lineFeedBefore = 1;  // the lines start at a line start
  // The block at p, whose LFs past its end are already cleared from m.
  auto expandBlock = [&](const char* p, ByteMasks m, std::size_t blockSize)
                         __attribute__((always_inline)) {
    std::uint64_t lone, empty = 0;
    if constexpr (DropEmpty) {
      lone = m.lf;
      empty = m.lf & ((m.lf << 1) | lineFeedBefore);
      lineFeedBefore = m.lf >> 63;
    } else {
      lone = LoneLineFeeds(m, before);
      before = m.cr >> 63;
    }
    // The half at p + half, whose LFs are bits.
    auto expandHalf = [&](const char* q, char* t, std::uint64_t bits, std::uint64_t drop)
                          __attribute__((always_inline)) {
      HalfCopy(t, q);
      for (; bits; bits &= bits - 1) {
        std::size_t at = static_cast<std::size_t>(__builtin_ctzll(bits));
        if (at > 31) __builtin_unreachable();
        if (DropEmpty && (drop >> at & 1)) {
          HalfCopy(t + at, q + at + 1);
          --t;
        } else {
          HalfCopy(t + at + 1, q + at);
          t[at] = '\r';
          ++t;
        }
      }
      return t;
    };
    to = expandHalf(p, to, lone & 0xffffffff, empty);
    to = expandHalf(p + 32, to + 32, lone >> 32, empty >> 32) - 32;
    to += blockSize;
  };
  const char* p = from;
  const char* wholeEnd = from + (size & ~std::size_t{63});
  for (; p != wholeEnd; p += 64) expandBlock(p, Masks(p), 64);
  if (std::size_t rest = size & 63) {
    ByteMasks m = Masks(p);
    m.lf &= (std::uint64_t{1} << rest) - 1;
    expandBlock(p, m, rest);
  }
  return to;
}

// The stretches of lines between the empty lines left out, each copied with
// moves of 64 bytes.
template <void (*Copy)(char*, const char*)>
__attribute__((always_inline)) inline char* CopyStretches(const char* from, std::size_t size,
                                                          const std::uint32_t* emptyLines,
                                                          std::size_t count, char* to) {
  std::size_t at = 0;
  for (std::size_t k = 0;; ++k) {
    std::size_t stop = k < count ? emptyLines[k] : size;
    for (std::size_t done = at; done < stop; done += 64) Copy(to + (done - at), from + done);
    to += stop - at;
    if (k == count) return to;
    at = stop + (from[stop] == '\r' ? 2 : 1);
  }
}

}  // namespace

#endif  // BRINDLE_SCAN_LINE_FEEDS_LOOP_H_
