// Inside the platform layer: what the byte scans share, where CR, LF and the
// rare bytes stand in a block of 64 bytes and how a block is moved.
#ifndef BRINDLE_PLATFORM_BYTE_MASKS_H_
#define BRINDLE_PLATFORM_BYTE_MASKS_H_

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(BRINDLE_FALLBACKS)
#include <immintrin.h>
#define BRINDLE_WIDE_SCAN 1
#endif

#include "scan/byte_lanes.h"
#include "scan/scan.h"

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

// Sixteen bytes at a time (SSE2, which every x86-64 has; NEON on arm64).
// Always inlined, so that they are worked out inside the loops that use them
// (the wide ones are, since the loops that use them are flattened).
template <LineMark Mark>
__attribute__((always_inline)) inline ByteMasks NarrowMasks(const char* p) {
  const Bytes16 cr = Splat('\r'), lf = Splat('\n'), nul = Splat('\0'), ctrlZ = Splat(CtrlZ);
  const Bytes16 semicolon = Splat(';'), hash = Splat('#');
  BlockBits crBits, lfBits;
  Bytes16 rareParts[4];
  Bytes16 anyRare = {};
  for (int part = 0; part < 4; ++part) {
    const char* at = p + 16 * part;
    Bytes16 bytes = Load(at);
    crBits.Add(part, bytes == cr);
    lfBits.Add(part, bytes == lf);
    Bytes16 found = (bytes == nul) | (bytes == ctrlZ);
    if constexpr (Mark == LineMark::Semicolon) found |= bytes == semicolon;
    if constexpr (Mark == LineMark::Directive)
      found |= (bytes == semicolon) & (Load(at + 1) == hash);
    rareParts[part] = found;
    anyRare |= found;
  }
  ByteMasks m;
  m.cr = crBits.Mask();
  m.lf = lfBits.Mask();
  if (AnyLane(anyRare)) m.rare = BlockMask(rareParts);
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
