// The scans for LFs: a CR put before each lone LF of a run, 64 bytes at a
// time with bit masks, a run copied without its empty lines, and the count
// of the LFs in a text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/byte_masks.h"
#include "scan/scan.h"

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

#if defined(BRINDLE_WIDE_SCAN)
__attribute__((target("avx2"))) inline ByteMasks WideLineFeedMasks(const char* p) {
  ByteMasks m;
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
    m.lf |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')))))
            << (32 * part);
  }
  return m;
}

__attribute__((target("avx2"))) inline ByteMasks WideLineEndMasks(const char* p) {
  ByteMasks m;
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
    auto bits = [&](char c) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c)))))
             << (32 * part);
    };
    m.cr |= bits('\r');
    m.lf |= bits('\n');
  }
  return m;
}
#endif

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

#if defined(BRINDLE_WIDE_SCAN)
__attribute__((target("avx2"), flatten)) char* WideExpandLines(const char* from, std::size_t size,
                                                               bool crBefore, char* to) {
  return ExpandLines<WideLineEndMasks, WideCopy>(from, size, crBefore, to);
}

__attribute__((target("avx2"), flatten)) char* WideExpandEvery(const char* from, std::size_t size,
                                                               char* to) {
  return ExpandLines<WideLineFeedMasks, WideCopy>(from, size, false, to);
}
#endif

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

#if defined(BRINDLE_WIDE_SCAN)
__attribute__((target("avx2"), flatten)) char* WideCopyStretches(const char* from, std::size_t size,
                                                                 const std::uint32_t* emptyLines,
                                                                 std::size_t count, char* to) {
  return CopyStretches<WideCopy>(from, size, emptyLines, count, to);
}
#endif

}  // namespace

char* CopyWithoutEmptyLines(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                            std::size_t count, bool wide, char* to) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WideCopyStretches(from, size, emptyLines, count, to);
#else
  (void)wide;
#endif
  return CopyStretches<NarrowCopy>(from, size, emptyLines, count, to);
}

char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WideExpandLines(from, size, crBefore, to);
#else
  (void)wide;
#endif
  return ExpandLines<NarrowLineEndMasks, NarrowCopy>(from, size, crBefore, to);
}

char* ExpandEveryLineFeed(const char* from, std::size_t size, bool wide, char* to) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WideExpandEvery(from, size, to);
#else
  (void)wide;
#endif
  return ExpandLines<NarrowLineFeedMasks, NarrowCopy>(from, size, false, to);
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
