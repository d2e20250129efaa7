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
// LF: a block without one is copied whole, the others piece by piece, each
// piece with one move of 64 bytes. The last block is read whole and its
// pieces too, so 128 bytes after the lines must be readable.
// Always inlined, so that the wide masks are worked out inside the loop.
template <ByteMasks (*Masks)(const char*), void (*Copy)(char*, const char*)>
__attribute__((always_inline)) inline char* ExpandLines(const char* from, std::size_t size,
                                                        bool crBefore, char* to) {
  std::uint64_t before = crBefore;
  for (std::size_t block = 0; block < size; block += 64) {
    const char* p = from + block;
    ByteMasks m = Masks(p);
    std::uint64_t lone = LoneLineFeeds(m, before);
    before = m.cr >> 63;
    std::size_t blockSize = 64;
    if (size - block < 64) {
      blockSize = size - block;
      lone &= (std::uint64_t{1} << blockSize) - 1;
    }
    std::size_t done = 0;
    for (; lone; lone &= lone - 1) {
      std::size_t at = static_cast<std::size_t>(__builtin_ctzll(lone));
      Copy(to, p + done);
      to += at - done;
      *to++ = '\r';
      done = at;
    }
    Copy(to, p + done);
    to += blockSize - done;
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
