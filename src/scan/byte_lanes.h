// Inside scan/: sixteen bytes compared and combined lane by
// lane, the one vector shape the byte scans are written in.
#ifndef BRINDLE_SCAN_BYTE_LANES_H_
#define BRINDLE_SCAN_BYTE_LANES_H_

#include <cstdint>
#include <cstring>

// Lane k is byte k of what was loaded, on any byte order. Comparing two
// gives -1 in each lane that is equal and 0 in the others; the compiler
// makes SSE2 or NEON instructions of it, or plain ones where neither is.
typedef signed char Bytes16 __attribute__((vector_size(16)));

// Sixteen counts, one for each lane, from 0 to 255.
typedef unsigned char Counts16 __attribute__((vector_size(16)));

namespace {

// The sixteen bytes at p, which need no alignment.
__attribute__((always_inline)) inline Bytes16 Load(const char* p) {
  Bytes16 bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// The byte c in every lane.
__attribute__((always_inline)) inline Bytes16 Splat(char c) {
  return Bytes16{} + static_cast<signed char>(c);
}

}  // namespace

// What has no lane-by-lane form differs with the processor: LaneBits,
// LaneMask, BlockBits and SumOfLanes.
#if defined(__SSE2__)
#include "scan/byte_lanes_sse2.h"
#elif defined(__ARM_NEON)
#include "scan/byte_lanes_neon.h"
#else
#include "scan/byte_lanes_plain.h"
#endif

namespace {

// True when some lane of hits is set.
__attribute__((always_inline)) inline bool AnyLane(Bytes16 hits) { return LaneMask(hits) != 0; }

// The mask of a block of 64 whose four parts are all known.
__attribute__((always_inline)) inline std::uint64_t BlockMask(const Bytes16 (&hits)[4]) {
  BlockBits bits;
  for (int part = 0; part < 4; ++part) bits.Add(part, hits[part]);
  return bits.Mask();
}

}  // namespace

#endif  // BRINDLE_SCAN_BYTE_LANES_H_
