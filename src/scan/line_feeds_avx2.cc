// The scans for LFs thirty-two bytes at a time, on processors with AVX2:
// the masks of line_feeds.cc made of AVX2 instructions, and 32-byte moves.
// The build takes this file for x86-64 alone.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/line_feeds_loop.h"
#include "scan/masks_avx2.h"
#include "scan/wide_scans.h"

namespace {

// NarrowLineFeedMasks and NarrowLineEndMasks of line_feeds.cc, thirty-two
// bytes at a time.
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

__attribute__((target("avx2"), flatten)) char* WideExpandLines(const char* from, std::size_t size,
                                                               bool crBefore, char* to) {
  return ExpandLines<WideLineEndMasks, WideHalfCopy>(from, size, crBefore, to);
}

__attribute__((target("avx2"), flatten)) char* WideExpandEvery(const char* from, std::size_t size,
                                                               char* to) {
  return ExpandLines<WideLineFeedMasks, WideHalfCopy>(from, size, false, to);
}

__attribute__((target("avx2"), flatten)) char* WideExpandWithoutEmptyLines(const char* from,
                                                                           std::size_t size,
                                                                           char* to) {
  return ExpandLines<WideLineFeedMasks, WideHalfCopy, true>(from, size, false, to);
}

__attribute__((target("avx2"), flatten)) char* WideCopyStretches(const char* from, std::size_t size,
                                                                 const std::uint32_t* emptyLines,
                                                                 std::size_t count, char* to) {
  return CopyStretches<WideCopy>(from, size, emptyLines, count, to);
}

}  // namespace

// Called only where WideScanAvailable() is true, so the calls from plain
// code go straight on to AVX2 code.
char* wide::ExpandLines(const char* from, std::size_t size, bool crBefore, char* to) {
  return WideExpandLines(from, size, crBefore, to);
}

char* wide::ExpandEvery(const char* from, std::size_t size, bool withoutEmptyLines, char* to) {
  if (withoutEmptyLines) return WideExpandWithoutEmptyLines(from, size, to);
  return WideExpandEvery(from, size, to);
}

char* wide::CopyStretches(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                          std::size_t count, char* to) {
  return WideCopyStretches(from, size, emptyLines, count, to);
}
