// Inside scan/: the lane masks and sums of byte_lanes.h on
// x86-64, from SSE2's byte mask and sum of absolute differences.
#ifndef BRINDLE_SCAN_BYTE_LANES_SSE2_H_
#define BRINDLE_SCAN_BYTE_LANES_SSE2_H_

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// How many bits of a LaneMask stand for one lane.
constexpr int LaneBits = 1;

// Bit k set when lane k of hits is (hits holds only -1 and 0 lanes).
__attribute__((always_inline)) inline std::uint64_t LaneMask(Bytes16 hits) {
  return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(hits)));
}

// One bit for each byte of a block of 64, from its four parts of sixteen
// lanes: bit k is lane k % 16 of part k / 16. Each part is added as soon
// as it is known.
struct BlockBits {
  std::uint64_t bits = 0;
  __attribute__((always_inline)) void Add(int part, Bytes16 hits) {
    bits |= LaneMask(hits) << (16 * part);
  }
  __attribute__((always_inline)) std::uint64_t Mask() const { return bits; }
};

// The sum of the sixteen counts.
__attribute__((always_inline)) inline std::size_t SumOfLanes(Counts16 counts) {
  __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(counts), _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
}

}  // namespace

#endif  // BRINDLE_SCAN_BYTE_LANES_SSE2_H_
