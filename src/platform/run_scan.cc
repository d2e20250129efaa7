// The line reader's byte scans: the next byte that ends a line, and the end
// of a run of plain lines judged 64 bytes at a time with bit masks.
#include "platform/run_scan.h"

#include <cstddef>
#include <cstdint>

#include "platform/byte_masks.h"
#include "platform/platform.h"

namespace {

// The bytes that end or interrupt a line.
bool IsSpecial(char c) { return c == '\r' || c == '\n' || c == '\0' || c == CtrlZ; }

}  // namespace

// Sixteen bytes are tested at a time.
const char* FindSpecial(const char* p, const char* end) {
  const Bytes16 cr = Splat('\r'), lf = Splat('\n'), nul = Splat('\0'), ctrlZ = Splat(CtrlZ);
  for (; end - p >= 16; p += 16) {
    Bytes16 bytes = Load(p);
    Bytes16 hits = ((bytes == cr) | (bytes == lf)) | ((bytes == nul) | (bytes == ctrlZ));
    if (std::uint64_t mask = LaneMask(hits)) return p + __builtin_ctzll(mask) / LaneBits;
  }
  while (p < end && !IsSpecial(*p)) ++p;
  return p;
}

namespace {

// Records the faults of the block at data[block] from its masks. Before the
// buffer's start what came before is unknown: a line end or an empty line
// there is a fault.
void RecordFaults(const ByteMasks& m, const char* data, std::size_t block, LineMark mark,
                  BlockFaults& out) {
  const char* p = data + block;
  std::uint64_t lineFeedAfter = p[64] == '\n';
  std::uint64_t crBefore = block > 0 && p[-1] == '\r';
  std::uint64_t lineStartBefore = block == 0 || p[-1] == '\n';
  std::uint64_t faults = m.rare;
  faults |= m.cr & ~((m.lf >> 1) | (lineFeedAfter << 63));    // a CR without its LF
  faults |= ((m.lf << 1) | lineStartBefore) & (m.cr | m.lf);  // an empty line
  out.block = block;
  out.mark = mark;
  out.lineFeeds = m.lf;
  out.loneLineFeeds = LoneLineFeeds(m, crBefore);
  out.faults = faults;
}

// What a sweep over blocks without a fault found: the first block it did not
// take (one with a fault, or the last whole block the buffer cannot judge),
// the end of the last line it passed (0: none), and whether one of them ended
// with LF alone.
struct CleanBlocks {
  std::size_t block = 0;
  std::size_t runEnd = 0;
  bool lone = false;
};

// Blocks from block on (block >= 64, so that the byte before it is in the
// buffer) judged while none holds a fault, each with one test: the faults
// are worked out in vector registers from the bytes themselves and the bytes
// one before and one after them, so only the line feeds come out as a mask.
// The block with a fault goes into record as RecordFaults would record it.
// Sixteen bytes at a time.
template <LineMark Mark>
__attribute__((always_inline)) inline CleanBlocks NarrowCleanBlocks(const char* data,
                                                                    std::size_t block,
                                                                    std::size_t end,
                                                                    BlockFaults& record) {
  CleanBlocks clean;
  const Bytes16 cr = Splat('\r'), lf = Splat('\n'), nul = Splat('\0'), ctrlZ = Splat(CtrlZ);
  const Bytes16 semicolon = Splat(';'), hash = Splat('#');
  Bytes16 loneSeen = {};
  for (; end - block > 64; block += 64) {
    Bytes16 faults = {}, lone = {};
    Bytes16 foundParts[4], loneParts[4];
    BlockBits lineFeedBits;
    for (int part = 0; part < 4; ++part) {
      const char* at = data + block + 16 * part;
      Bytes16 bytes = Load(at), before = Load(at - 1), after = Load(at + 1);
      Bytes16 isCr = bytes == cr, isLf = bytes == lf;
      Bytes16 found = (bytes == nul) | (bytes == ctrlZ);
      if constexpr (Mark == LineMark::Semicolon) found |= bytes == semicolon;
      if constexpr (Mark == LineMark::Directive) found |= (bytes == semicolon) & (after == hash);
      // A CR without its LF, and a line end right after a line feed.
      found |= isCr & ~(after == lf);
      found |= (before == lf) & (isCr | isLf);
      foundParts[part] = found;
      loneParts[part] = isLf & ~(before == cr);
      faults |= found;
      lone |= loneParts[part];
      lineFeedBits.Add(part, isLf);
    }
    std::uint64_t lineFeeds = lineFeedBits.Mask();
    if (AnyLane(faults)) {
      // The block with a fault is recorded as RecordFaults records it.
      record.block = block;
      record.mark = Mark;
      record.lineFeeds = lineFeeds;
      BlockBits faultBits, loneBits;
      for (int part = 0; part < 4; ++part) {
        faultBits.Add(part, foundParts[part]);
        loneBits.Add(part, loneParts[part]);
      }
      record.faults = faultBits.Mask();
      record.loneLineFeeds = loneBits.Mask();
      break;
    }
    loneSeen |= lone;
    if (lineFeeds) clean.runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineFeeds));
  }
  clean.lone = AnyLane(loneSeen);
  clean.block = block;
  return clean;
}

#if defined(BRINDLE_WIDE_SCAN)
// The same, thirty-two bytes at a time, on processors with AVX2.
template <LineMark Mark>
__attribute__((target("avx2"))) inline CleanBlocks WideCleanBlocks(const char* data,
                                                                   std::size_t block,
                                                                   std::size_t end,
                                                                   BlockFaults& record) {
  CleanBlocks clean;
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i nul = _mm256_setzero_si256(), ctrlZ = _mm256_set1_epi8(CtrlZ);
  const __m256i semicolon = _mm256_set1_epi8(';'), hash = _mm256_set1_epi8('#');
  __m256i loneSeen = _mm256_setzero_si256();
  for (; end - block > 64; block += 64) {
    __m256i faults = _mm256_setzero_si256(), lone = _mm256_setzero_si256();
    __m256i foundParts[2], loneParts[2];
    std::uint64_t lineFeeds = 0;
    for (int part = 0; part < 2; ++part) {
      const char* at = data + block + 32 * part;
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
      __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
      __m256i isCr = _mm256_cmpeq_epi8(bytes, cr), isLf = _mm256_cmpeq_epi8(bytes, lf);
      __m256i found =
          _mm256_or_si256(_mm256_cmpeq_epi8(bytes, nul), _mm256_cmpeq_epi8(bytes, ctrlZ));
      if constexpr (Mark == LineMark::Semicolon)
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, semicolon));
      if constexpr (Mark == LineMark::Directive)
        found = _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, semicolon),
                                                        _mm256_cmpeq_epi8(after, hash)));
      found = _mm256_or_si256(found, _mm256_andnot_si256(_mm256_cmpeq_epi8(after, lf), isCr));
      found = _mm256_or_si256(
          found, _mm256_and_si256(_mm256_cmpeq_epi8(before, lf), _mm256_or_si256(isCr, isLf)));
      foundParts[part] = found;
      loneParts[part] = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), isLf);
      faults = _mm256_or_si256(faults, found);
      lone = _mm256_or_si256(lone, loneParts[part]);
      lineFeeds |=
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(isLf)))
          << (32 * part);
    }
    if (!_mm256_testz_si256(faults, faults)) {
      auto bits = [](__m256i hits, int part) __attribute__((target("avx2"))) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)))
               << (32 * part);
      };
      record.block = block;
      record.mark = Mark;
      record.lineFeeds = lineFeeds;
      record.faults = bits(foundParts[0], 0) | bits(foundParts[1], 1);
      record.loneLineFeeds = bits(loneParts[0], 0) | bits(loneParts[1], 1);
      break;
    }
    loneSeen = _mm256_or_si256(loneSeen, lone);
    if (lineFeeds) clean.runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineFeeds));
  }
  clean.lone = !_mm256_testz_si256(loneSeen, loneSeen);
  clean.block = block;
  return clean;
}
#endif

// The end of the run of plain lines that starts at pos, a line start (pos
// itself when the first line is not plain). Blocks of 64 bytes are judged
// whole, each with the byte after it, so the last few lines of the buffer are
// always left to ReadLine. The block the run ends in is kept, since the next
// run starts there too. After a first block without a fault, the blocks that
// follow are swept by Clean until one holds a fault; Clean records that one
// as RecordFaults would, and it is then judged here bit by bit.
// Always inlined, so that the wide masks are worked out inside the loop.
template <LineMark Mark, ByteMasks (*Masks)(const char*),
          CleanBlocks (*Clean)(const char*, std::size_t, std::size_t, BlockFaults&)>
__attribute__((always_inline)) inline RunEnd PlainRunEnd(const char* data, std::size_t pos,
                                                         std::size_t end, BlockFaults& last) {
  std::size_t runEnd = pos;
  std::uint64_t lone = 0;
  for (std::size_t block = pos & ~std::size_t{63}; end - block > 64; block += 64) {
    if (last.block != block || last.mark != Mark)
      RecordFaults(Masks(data + block), data, block, Mark, last);
    // Faults in front of the run belong to lines already read.
    std::uint64_t ahead = ~std::uint64_t{0} << (block < pos ? pos - block : 0);
    std::uint64_t faults = last.faults & ahead;
    std::uint64_t lineEnds = last.lineFeeds & ahead;
    // The line ends in front of the first fault close whole plain lines.
    if (faults) lineEnds &= (faults & (0 - faults)) - 1;
    lone |= lineEnds & last.loneLineFeeds;
    if (lineEnds) runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineEnds));
    if (faults) break;
    // The sweep stops at a block with a fault, which the next turn judges
    // bit by bit, or where the buffer ends.
    CleanBlocks clean = Clean(data, block + 64, end, last);
    if (clean.runEnd) runEnd = clean.runEnd;
    lone |= clean.lone;
    block = clean.block - 64;
  }
  return {runEnd, lone != 0};
}

#if defined(BRINDLE_WIDE_SCAN)
template <LineMark Mark>
__attribute__((target("avx2"), flatten)) RunEnd WidePlainRunEnd(const char* data, std::size_t pos,
                                                                std::size_t end,
                                                                BlockFaults& last) {
  return PlainRunEnd<Mark, WideMasks<Mark>, WideCleanBlocks<Mark>>(data, pos, end, last);
}
#endif

template <LineMark Mark>
RunEnd PlainRunEndOf(const char* data, std::size_t pos, std::size_t end, bool wide,
                     BlockFaults& last) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WidePlainRunEnd<Mark>(data, pos, end, last);
#else
  (void)wide;
#endif
  return PlainRunEnd<Mark, NarrowMasks<Mark>, NarrowCleanBlocks<Mark>>(data, pos, end, last);
}

}  // namespace

bool WideScanAvailable() {
#if defined(BRINDLE_WIDE_SCAN)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

RunEnd FindPlainRunEnd(const char* data, std::size_t pos, std::size_t end, LineMark mark, bool wide,
                       BlockFaults& last) {
  switch (mark) {
    case LineMark::None:
      return PlainRunEndOf<LineMark::None>(data, pos, end, wide, last);
    case LineMark::Semicolon:
      return PlainRunEndOf<LineMark::Semicolon>(data, pos, end, wide, last);
    case LineMark::Directive:
      break;
  }
  return PlainRunEndOf<LineMark::Directive>(data, pos, end, wide, last);
}
