// Inside scan/: what the byte scans share, where CR, LF and the
// rare bytes stand in a block of 64 bytes and how a block is moved, sixteen
// bytes at a time; masks_avx2.h holds the same for the 32-byte scans.
#ifndef BRINDLE_SCAN_BYTE_MASKS_H_
#define BRINDLE_SCAN_BYTE_MASKS_H_

#include <cstdint>
#include <cstring>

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

// 32 bytes copied the same way, half a block.
__attribute__((always_inline)) inline void NarrowHalfCopy(char* to, const char* from) {
  std::memcpy(to, from, 32);
}

}  // namespace

#endif  // BRINDLE_SCAN_BYTE_MASKS_H_
