// Inside scan/: the lane masks and sums of byte_lanes.h, lane
// by lane, for processors with neither SSE2 nor NEON (such as s390x).
#ifndef BRINDLE_SCAN_BYTE_LANES_PLAIN_H_
#define BRINDLE_SCAN_BYTE_LANES_PLAIN_H_

#include <cstddef>
#include <cstdint>

namespace {

// How many bits of a LaneMask stand for one lane.
constexpr int LaneBits = 1;

// Bit k set when lane k of hits is (hits holds only -1 and 0 lanes).
inline std::uint64_t LaneMask(Bytes16 hits) {
  std::uint64_t mask = 0;
  for (int lane = 0; lane < 16; ++lane) mask |= std::uint64_t{hits[lane] != 0} << lane;
  return mask;
}

// One bit for each byte of a block of 64, from its four parts of sixteen
// lanes: bit k is lane k % 16 of part k / 16.
struct BlockBits {
  std::uint64_t bits = 0;
  void Add(int part, Bytes16 hits) { bits |= LaneMask(hits) << (16 * part); }
  std::uint64_t Mask() const { return bits; }
};

// The sum of the sixteen counts.
inline std::size_t SumOfLanes(Counts16 counts) {
  std::size_t sum = 0;
  for (int lane = 0; lane < 16; ++lane) sum += counts[lane];
  return sum;
}

}  // namespace

#endif  // BRINDLE_SCAN_BYTE_LANES_PLAIN_H_
