// Small mode's cut of the comments thirty-two bytes at a time, on
// processors with AVX2: the masks of comment_cut.cc made of AVX2
// instructions, and 32-byte moves. The build takes this file for x86-64
// alone.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "scan/comment_cut_loop.h"
#include "scan/masks_avx2.h"
#include "scan/wide_scans.h"

namespace {

// NarrowCutMasks of comment_cut.cc, thirty-two bytes at a time.
__attribute__((target("avx2"))) CutMasks WideCutMasks(const char* p) {
  CutMasks m;
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i semicolon = _mm256_set1_epi8(';'), quote = _mm256_set1_epi8('"');
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
    auto bits = [&](__m256i against) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, against))))
             << (32 * part);
    };
    m.cr |= bits(cr);
    m.lf |= bits(lf);
    m.semicolon |= bits(semicolon);
    m.quote |= bits(quote);
  }
  return m;
}

__attribute__((target("avx2"), flatten)) char* WideCutLines(const char* from, std::size_t size,
                                                            char* to) {
  return CutLines<WideCutMasks, WideCopy>(from, size, to);
}

}  // namespace

// Called only where WideScanAvailable() is true, so the call from plain
// code goes straight on to AVX2 code.
char* wide::CutLines(const char* from, std::size_t size, char* to) {
  return WideCutLines(from, size, to);
}
