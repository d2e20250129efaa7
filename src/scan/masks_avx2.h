// Inside the scans: what the 32-byte scans (AVX2, x86-64 only) share, as
// byte_masks.h holds it for the 16-byte ones: where CR, LF and the rare
// bytes stand in a block of 64, and how a block is moved. Only the files
// named NAME_avx2.cc include it, and the build takes them only for x86-64;
// each function here is made AVX2 code by its own target attribute, so that
// the rest of those files stays plain x86-64 code.
#ifndef BRINDLE_SCAN_MASKS_AVX2_H_
#define BRINDLE_SCAN_MASKS_AVX2_H_

#include <immintrin.h>

#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/scan.h"

// Private to each file that includes it, as byte_masks.h is.
namespace {

// Where CR, LF and the rare bytes stand in one block of 64, thirty-two bytes
// at a time: NarrowMasks of byte_masks.h.
template <LineMark Mark>
__attribute__((target("avx2"))) ByteMasks WideMasks(const char* p) {
  ByteMasks m;
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i nul = _mm256_setzero_si256(), ctrlZ = _mm256_set1_epi8(CtrlZ);
  const __m256i semicolon = _mm256_set1_epi8(';'), hash = _mm256_set1_epi8('#');
  auto bits = [](__m256i hits, int part) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)))
           << (32 * part);
  };
  __m256i rareParts[2];
  for (int part = 0; part < 2; ++part) {
    const char* at = p + 32 * part;
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    m.cr |= bits(_mm256_cmpeq_epi8(bytes, cr), part);
    m.lf |= bits(_mm256_cmpeq_epi8(bytes, lf), part);
    __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, nul), _mm256_cmpeq_epi8(bytes, ctrlZ));
    if constexpr (Mark == LineMark::Semicolon)
      found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, semicolon));
    if constexpr (Mark == LineMark::Directive) {
      __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
      found = _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, semicolon),
                                                      _mm256_cmpeq_epi8(next, hash)));
    }
    rareParts[part] = found;
  }
  if (!_mm256_testz_si256(_mm256_or_si256(rareParts[0], rareParts[1]),
                          _mm256_or_si256(rareParts[0], rareParts[1]))) {
    m.rare = bits(rareParts[0], 0) | bits(rareParts[1], 1);
  }
  return m;
}

// 64 bytes copied 32 bytes a move: NarrowCopy of byte_masks.h.
__attribute__((target("avx2"))) inline void WideCopy(char* to, const char* from) {
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * part), bytes);
  }
}

// 32 bytes copied in one move: NarrowHalfCopy of byte_masks.h.
__attribute__((target("avx2"))) inline void WideHalfCopy(char* to, const char* from) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

}  // namespace

#endif  // BRINDLE_SCAN_MASKS_AVX2_H_
