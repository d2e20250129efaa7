// Inside scan/: the lane masks and sums of byte_lanes.h on
// arm64, which has no byte mask instruction: NEON narrows and adds instead.
#ifndef BRINDLE_SCAN_BYTE_LANES_NEON_H_
#define BRINDLE_SCAN_BYTE_LANES_NEON_H_

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace {

// How many bits of a LaneMask stand for one lane.
constexpr int LaneBits = 4;

// Bits 4k to 4k + 3 set when lane k of hits is (hits holds only -1 and 0
// lanes): each pair of lanes shifted right by 4 and narrowed to one byte.
__attribute__((always_inline)) inline std::uint64_t LaneMask(Bytes16 hits) {
  uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_s8(hits), 4);
  return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
}

// One bit for each byte of a block of 64, from its four parts of sixteen
// lanes: bit k is lane k % 16 of part k / 16. Each lane keeps its own bit
// of its byte, and three rounds of pairwise sums gather the 64 lanes into
// the 8 bytes of the mask.
struct BlockBits {
  uint8x16_t parts[4];
  __attribute__((always_inline)) void Add(int part, Bytes16 hits) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    parts[part] = vandq_u8(vreinterpretq_u8_s8(hits), weights);
  }
  __attribute__((always_inline)) std::uint64_t Mask() const {
    uint8x16_t sums = vpaddq_u8(vpaddq_u8(parts[0], parts[1]), vpaddq_u8(parts[2], parts[3]));
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
  }
};

// The sum of the sixteen counts.
__attribute__((always_inline)) inline std::size_t SumOfLanes(Counts16 counts) {
  return vaddlvq_u8(counts);
}

}  // namespace

#endif  // BRINDLE_SCAN_BYTE_LANES_NEON_H_
