// The byte scans of the line reader and writer: the next byte that ends a
// line, the end of a run of plain lines judged 64 bytes at a time with bit
// masks, and CR put before the lone LFs of a run the same way.
#include "platform/line_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRINDLE_WIDE_SCAN 1
#endif

namespace {

// The bytes that end or interrupt a line.
bool IsSpecial(char c) { return c == '\r' || c == '\n' || c == '\0' || c == CtrlZ; }

}  // namespace

#if defined(__SSE2__)
// Sixteen bytes are tested at a time.
const char* FindSpecial(const char* p, const char* end) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128(), ctrlZ = _mm_set1_epi8(CtrlZ);
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ctrlZ)));
    if (int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  while (p < end && !IsSpecial(*p)) ++p;
  return p;
}
#else
const char* FindSpecial(const char* p, const char* end) {
  while (p < end && !IsSpecial(*p)) ++p;
  return p;
}
#endif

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
std::uint64_t LoneLineFeeds(const ByteMasks& m, std::uint64_t crBefore) {
  return m.lf & ~((m.cr << 1) | crBefore);
}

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
// Sixteen bytes at a time (SSE2).
template <LineMark Mark>
__attribute__((always_inline)) inline CleanBlocks NarrowCleanBlocks(const char* data,
                                                                    std::size_t block,
                                                                    std::size_t end,
                                                                    BlockFaults& record) {
  CleanBlocks clean;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128(), ctrlZ = _mm_set1_epi8(CtrlZ);
  const __m128i semicolon = _mm_set1_epi8(';'), hash = _mm_set1_epi8('#');
  __m128i loneSeen = _mm_setzero_si128();
  for (; end - block > 64; block += 64) {
    __m128i faults = _mm_setzero_si128(), lone = _mm_setzero_si128();
    __m128i foundParts[4], loneParts[4];
    std::uint64_t lineFeeds = 0;
    for (int part = 0; part < 4; ++part) {
      const char* at = data + block + 16 * part;
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
      __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      __m128i isCr = _mm_cmpeq_epi8(bytes, cr), isLf = _mm_cmpeq_epi8(bytes, lf);
      __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ctrlZ));
      if constexpr (Mark == LineMark::Semicolon)
        found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, semicolon));
      if constexpr (Mark == LineMark::Directive)
        found = _mm_or_si128(
            found, _mm_and_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(after, hash)));
      // A CR without its LF, and a line end right after a line feed.
      found = _mm_or_si128(found, _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), isCr));
      found =
          _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_or_si128(isCr, isLf)));
      foundParts[part] = found;
      loneParts[part] = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), isLf);
      faults = _mm_or_si128(faults, found);
      lone = _mm_or_si128(lone, loneParts[part]);
      lineFeeds |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(isLf)))
                   << (16 * part);
    }
    if (_mm_movemask_epi8(faults)) {
      // The block with a fault is recorded as RecordFaults records it.
      record.block = block;
      record.mark = Mark;
      record.lineFeeds = lineFeeds;
      record.loneLineFeeds = record.faults = 0;
      for (int part = 0; part < 4; ++part) {
        auto bits = [part](__m128i hits) {
          return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
                 << (16 * part);
        };
        record.faults |= bits(foundParts[part]);
        record.loneLineFeeds |= bits(loneParts[part]);
      }
      break;
    }
    loneSeen = _mm_or_si128(loneSeen, lone);
    if (lineFeeds) clean.runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineFeeds));
  }
  clean.lone = _mm_movemask_epi8(loneSeen) != 0;
#else
  (void)data;
  (void)end;
  (void)record;
#endif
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
    // bit by bit, or where the buffer ends (without SSE2 it takes no block).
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

// 64 bytes copied in a few wide moves; where fewer of them count, the rest
// is written over by what comes next.
__attribute__((always_inline)) inline void NarrowCopy(char* to, const char* from) {
  std::memcpy(to, from, 64);
}

#if defined(BRINDLE_WIDE_SCAN)
// The same, 32 bytes a move.
__attribute__((target("avx2"))) void WideCopy(char* to, const char* from) {
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * part), bytes);
  }
}
#endif

// The lines at from[0, size) copied to to with a CR put in front of each lone
// LF: a block without one is copied whole, the others piece by piece, each
// piece with one move of 64 bytes. The last block is read whole and its
// pieces too, so 128 bytes after the lines must be readable.
// Always inlined, so that the wide masks are worked out inside the loop.
template <ByteMasks (*Masks)(const char*), void (*Copy)(char*, const char*)>
__attribute__((always_inline)) inline char* ExpandLines(const char* from, std::size_t size,
                                                        bool crBefore, char* to) {
  std::uint64_t before = crBefore;
  for (std::size_t block = 0; block < size; block += 64) {
    const char* p = from + block;
    ByteMasks m = Masks(p);
    std::uint64_t lone = LoneLineFeeds(m, before);
    before = m.cr >> 63;
    std::size_t blockSize = 64;
    if (size - block < 64) {
      blockSize = size - block;
      lone &= (std::uint64_t{1} << blockSize) - 1;
    }
    std::size_t done = 0;
    for (; lone; lone &= lone - 1) {
      std::size_t at = static_cast<std::size_t>(__builtin_ctzll(lone));
      Copy(to, p + done);
      to += at - done;
      *to++ = '\r';
      done = at;
    }
    Copy(to, p + done);
    to += blockSize - done;
  }
  return to;
}

#if defined(BRINDLE_WIDE_SCAN)
__attribute__((target("avx2"), flatten)) char* WideExpandLines(const char* from, std::size_t size,
                                                               bool crBefore, char* to) {
  return ExpandLines<WideMasks<LineMark::None>, WideCopy>(from, size, crBefore, to);
}
#endif

// Where CR, LF, ";" and double quotes stand in one block of 64 (bit k is
// byte k): what cutting comments off lines looks at.
struct CutMasks {
  std::uint64_t cr = 0, lf = 0, semicolon = 0, quote = 0;
};

__attribute__((always_inline)) inline CutMasks NarrowCutMasks(const char* p) {
  CutMasks m;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i semicolon = _mm_set1_epi8(';'), quote = _mm_set1_epi8('"');
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    auto bits = [&](__m128i against) {
      return static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, against))))
             << (16 * part);
    };
    m.cr |= bits(cr);
    m.lf |= bits(lf);
    m.semicolon |= bits(semicolon);
    m.quote |= bits(quote);
  }
#else
  for (int k = 0; k < 64; ++k) {
    std::uint64_t bit = std::uint64_t{1} << k;
    if (p[k] == '\r') m.cr |= bit;
    if (p[k] == '\n') m.lf |= bit;
    if (p[k] == ';') m.semicolon |= bit;
    if (p[k] == '"') m.quote |= bit;
  }
#endif
  return m;
}

#if defined(BRINDLE_WIDE_SCAN)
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
#endif

// The end of a line's text once the blanks in front of end are gone.
__attribute__((always_inline)) inline char* DropBlanks(char* start, char* end) {
  while (end != start && end[-1] == ' ') --end;
  return end;
}

// The lines at from[0, size) copied to to with each comment cut off, as
// CutComments says, 64 bytes at a time. Only the bytes the masks point at
// are looked at one by one (line feeds, ";" and double quotes); what lies
// between them is copied with one move of 64 bytes a piece, as ExpandLines
// does, and the output is looked at again only where a cut drops blanks.
// Always inlined, so that the wide masks are worked out inside the loop.
template <CutMasks (*Masks)(const char*), void (*Copy)(char*, const char*)>
__attribute__((always_inline)) inline char* CutLines(const char* from, std::size_t size, char* to) {
  char* lineOut = to;            // where the current line's text starts in the copy
  bool cutting = false;          // a ";" outside quotes was met: the rest of the line goes
  bool inQuotes = false;         // between double quotes
  bool quotedSemicolon = false;  // a ";" stood between quotes: blanks at the end go
  std::uint64_t crBefore = 0;
  // A cut line ends with CR LF unless nothing of it is left.
  auto endLine = [&] {
    if (to != lineOut) {
      *to++ = '\r';
      *to++ = '\n';
    }
    lineOut = to;
  };
  for (std::size_t block = 0; block < size; block += 64) {
    const char* p = from + block;
    CutMasks m = Masks(p);
    std::size_t blockSize = size - block < 64 ? size - block : 64;
    std::uint64_t own = blockSize == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << blockSize) - 1;
    std::uint64_t lone = m.lf & ~((m.cr << 1) | crBefore);
    crBefore = m.cr >> 63;
    std::uint64_t events = (m.lf | m.semicolon | m.quote) & own;
    std::size_t done = 0;  // bytes of the block copied or passed over
    while (events) {
      std::size_t at = static_cast<std::size_t>(__builtin_ctzll(events));
      std::uint64_t bit = std::uint64_t{1} << at;
      if (cutting) {
        // Everything up to the line feed goes.
        std::uint64_t lineFeeds = events & m.lf;
        if (!lineFeeds) break;
        at = static_cast<std::size_t>(__builtin_ctzll(lineFeeds));
        endLine();
        done = at + 1;
        cutting = inQuotes = quotedSemicolon = false;
        events &= ~((std::uint64_t{2} << at) - 1);
        continue;
      }
      events &= events - 1;
      if (bit & m.lf) {
        if (quotedSemicolon) {
          // Cut at the line's end: its own CR and the blanks before it go.
          Copy(to, p + done);
          to += at - done;
          if (to != lineOut && to[-1] == '\r') --to;
          to = DropBlanks(lineOut, to);
          endLine();
          done = at + 1;
          quotedSemicolon = false;
        } else {
          if (bit & lone) {
            Copy(to, p + done);
            to += at - done;
            *to++ = '\r';
            done = at;
          }
          lineOut = to + (at + 1 - done);
        }
        inQuotes = false;
      } else if (bit & m.quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        quotedSemicolon = true;
      } else {
        Copy(to, p + done);
        to += at - done;
        to = DropBlanks(lineOut, to);
        cutting = true;
      }
    }
    if (!cutting) {
      Copy(to, p + done);
      to += blockSize - done;
    }
  }
  return to;
}

#if defined(BRINDLE_WIDE_SCAN)
__attribute__((target("avx2"), flatten)) char* WideCutLines(const char* from, std::size_t size,
                                                            char* to) {
  return CutLines<WideCutMasks, WideCopy>(from, size, to);
}
#endif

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

char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WideExpandLines(from, size, crBefore, to);
#else
  (void)wide;
#endif
  return ExpandLines<NarrowMasks<LineMark::None>, NarrowCopy>(from, size, crBefore, to);
}

char* CutComments(const char* from, std::size_t size, bool wide, char* to) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) return WideCutLines(from, size, to);
#else
  (void)wide;
#endif
  return CutLines<NarrowCutMasks, NarrowCopy>(from, size, to);
}

// Sixteen bytes a step: each step's matches are counted in sixteen byte-wide
// counters, added up before they can overflow.
std::size_t CountLineFeeds(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i counters = zero;
    for (int steps = 0; steps < 255 && end - p >= 16; ++steps, p += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
    }
    __m128i sums = _mm_sad_epu8(counters, zero);
    count += static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; p < end; ++p) count += *p == '\n';
  return count;
}
