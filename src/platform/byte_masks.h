// Inside the platform layer: what the byte scans share, where CR, LF and the
// rare bytes stand in a block of 64 bytes and how a block is moved.
#ifndef BRINDLE_PLATFORM_BYTE_MASKS_H_
#define BRINDLE_PLATFORM_BYTE_MASKS_H_

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRINDLE_WIDE_SCAN 1
#endif

#include "platform/platform.h"
#include "platform/run_scan.h"

// Private to each file that includes it, as when the scans were one file:
// given one copy shared between the files instead, the compiler lays out the
// wide loops differently and the instruction counts move by up to 1%.
namespace {

// Where CR, LF and the rare bytes stand in one block of 64: bit k is byte k.
// The rare bytes end a run whatever surrounds them: NUL, Ctrl-Z and the mark
// (for ";#", its ";", so the byte after the block must be readable).
struct ByteMasks {
  std::uint64_t cr = 0, lf = 0, rare = 0;
};

// Sixteen bytes at a time (SSE2, which every x86-64 has), else byte by byte.
// Always inlined, so that they are worked out inside the loops that use them
// (the wide ones are, since the loops that use them are flattened).
template <LineMark Mark>
__attribute__((always_inline)) inline ByteMasks NarrowMasks(const char* p) {
  ByteMasks m;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128(), ctrlZ = _mm_set1_epi8(CtrlZ);
  const __m128i semicolon = _mm_set1_epi8(';'), hash = _mm_set1_epi8('#');
  auto bits = [](__m128i hits, int part) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
           << (16 * part);
  };
  __m128i rareParts[4];
  __m128i anyRare = _mm_setzero_si128();
  for (int part = 0; part < 4; ++part) {
    const char* at = p + 16 * part;
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    m.cr |= bits(_mm_cmpeq_epi8(bytes, cr), part);
    m.lf |= bits(_mm_cmpeq_epi8(bytes, lf), part);
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ctrlZ));
    if constexpr (Mark == LineMark::Semicolon)
      found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, semicolon));
    if constexpr (Mark == LineMark::Directive) {
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      found = _mm_or_si128(
          found, _mm_and_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(next, hash)));
    }
    rareParts[part] = found;
    anyRare = _mm_or_si128(anyRare, found);
  }
  if (_mm_movemask_epi8(anyRare)) {
    for (int part = 0; part < 4; ++part) m.rare |= bits(rareParts[part], part);
  }
#else
  for (int k = 0; k < 64; ++k) {
    std::uint64_t bit = std::uint64_t{1} << k;
    char c = p[k];
    if (c == '\r') m.cr |= bit;
    if (c == '\n') m.lf |= bit;
    bool found = c == '\0' || c == CtrlZ;
    if (Mark == LineMark::Semicolon) found = found || c == ';';
    if (Mark == LineMark::Directive) found = found || (c == ';' && p[k + 1] == '#');
    if (found) m.rare |= bit;
  }
#endif
  return m;
}

#if defined(BRINDLE_WIDE_SCAN)
// The same, thirty-two bytes at a time, on processors with AVX2.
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

#endif

// The LFs of a block that no CR stands before; crBefore is the byte before
// bit 0.
inline std::uint64_t LoneLineFeeds(const ByteMasks& m, std::uint64_t crBefore) {
  return m.lf & ~((m.cr << 1) | crBefore);
}

// 64 bytes copied in a few wide moves; where fewer of them count, the rest
// is written over by what comes next.
__attribute__((always_inline)) inline void NarrowCopy(char* to, const char* from) {
  std::memcpy(to, from, 64);
}

#if defined(BRINDLE_WIDE_SCAN)
// The same, 32 bytes a move.
__attribute__((target("avx2"))) inline void WideCopy(char* to, const char* from) {
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * part), bytes);
  }
}
#endif

}  // namespace

#endif  // BRINDLE_PLATFORM_BYTE_MASKS_H_
