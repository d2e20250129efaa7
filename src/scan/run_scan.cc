// The line reader's byte scans: the next byte that ends a line, and the end
// of a run of plain lines judged 64 bytes at a time with bit masks.
#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/scan.h"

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

// Records the faults of the block at data[block] from its masks, and where
// its empty lines stand. Before the buffer's start what came before is
// unknown: a line end there is a fault.
void RecordFaults(const ByteMasks& m, const char* data, std::size_t block, LineMark mark,
                  BlockFaults& out) {
  const char* p = data + block;
  std::uint64_t lineFeedAfter = p[64] == '\n';
  std::uint64_t lineEndAfter = p[64] == '\r' || p[64] == '\n';
  std::uint64_t crBefore = block > 0 && p[-1] == '\r';
  std::uint64_t lineFeedBefore = block > 0 && p[-1] == '\n';
  std::uint64_t lineEnds = m.cr | m.lf;
  std::uint64_t faults = m.rare;
  faults |= m.cr & ~((m.lf >> 1) | (lineFeedAfter << 63));  // a CR without its LF
  faults |= block == 0 ? lineEnds & 1 : 0;
  out.block = block;
  out.mark = mark;
  out.lineFeeds = m.lf;
  out.loneLineFeeds = LoneLineFeeds(m, crBefore);
  out.faults = faults;
  out.emptyStarts = ((m.lf << 1) | lineFeedBefore) & lineEnds;
  out.emptyAfter = m.lf & ((lineEnds >> 1) | (lineEndAfter << 63));
}

// Whether the lines of a sweep end with CR LF or with LF alone: each way
// has its own cheap test of a block, which a block with the other kind of
// line end fails.
enum class Ends { CrLf, LineFeed };

// Where a sweep notes the empty lines it passes (offsets from the run's
// start), when they may stay inside the run.
struct EmptyNotes {
  std::size_t runStart = 0;
  std::uint32_t* starts = nullptr;
  std::size_t count = 0;
};

// True when the sweep cannot take the block at p on the test of its own
// bytes alone: a line feed at p[0] that p[-1] leaves lone (with CR LF lines)
// or pairs with a CR (with LF lines); where empty lines end a run, one that
// starts at p[0]. The block's own tests look at each byte with the one
// after it, so these, which span the blocks' edge, are looked at here.
template <Ends LineEnds, bool KeepEmpty>
__attribute__((always_inline)) inline bool EdgeStops(const char* p) {
  if (!KeepEmpty && p[-1] == '\n' && (p[0] == '\r' || p[0] == '\n')) return true;
  if (p[0] != '\n') return false;
  return (LineEnds == Ends::CrLf) == (p[-1] != '\r');
}

// The lanes of the sixteen bytes at at that a sweep cannot take, each byte
// judged with the one after it: NUL, Ctrl-Z and the mark; with CR LF lines,
// a CR without its LF and a line feed without its CR (in the lane before
// it); with LF lines, any CR. So a block all of whose lanes pass holds no
// fault (see RecordFaults) and, with CR LF lines, no lone line feed. The
// line feeds an empty line follows go into empty; unless KeepEmpty, they
// stop the sweep too.
template <LineMark Mark, Ends LineEnds, bool KeepEmpty>
__attribute__((always_inline)) inline Bytes16 NarrowStops(const char* at, Bytes16& empty) {
  const Bytes16 cr = Splat('\r'), lf = Splat('\n'), nul = Splat('\0'), ctrlZ = Splat(CtrlZ);
  Bytes16 bytes = Load(at), after = Load(at + 1);
  Bytes16 found = (bytes == nul) | (bytes == ctrlZ);
  if constexpr (Mark == LineMark::Semicolon) found |= bytes == Splat(';');
  if constexpr (Mark == LineMark::Directive) found |= (bytes == Splat(';')) & (after == Splat('#'));
  if constexpr (LineEnds == Ends::CrLf) {
    found |= (bytes == cr) ^ (after == lf);
    empty = (bytes == lf) & (after == cr);
  } else {
    found |= bytes == cr;
    empty = (bytes == lf) & (after == lf);
  }
  if constexpr (!KeepEmpty) found |= empty;
  return found;
}

// Notes the empty lines that follow the line feeds of bits, a mask of the
// block at block.
__attribute__((always_inline)) inline void NoteEmptyLines(std::uint64_t bits, std::size_t block,
                                                          EmptyNotes& notes) {
  for (; bits; bits &= bits - 1)
    notes.starts[notes.count++] = static_cast<std::uint32_t>(
        block + static_cast<std::size_t>(__builtin_ctzll(bits)) + 1 - notes.runStart);
}

// The first block from block on (block >= 64, so that the byte before it is
// in the buffer) that the sweep cannot take: one that fails the test of its
// lines' ends, or the last whole block, which the buffer cannot judge. The
// blocks before it hold whole plain lines, and lone line feeds only when the
// lines end with LF alone. With KeepEmpty, the empty lines they hold are
// noted, as long as there is room. Two blocks a step while both can be
// judged, then one; sixteen bytes at a time.
template <LineMark Mark, Ends LineEnds, bool KeepEmpty>
__attribute__((always_inline)) inline std::size_t NarrowSweep(const char* data, std::size_t block,
                                                              std::size_t end, EmptyNotes& notes) {
  if (end - block <= 64 || EdgeStops<LineEnds, KeepEmpty>(data + block)) return block;
  if (end > 128) {
    for (const std::size_t limit = end - 128; block < limit; block += 128) {
      const char* p = data + block;
      Bytes16 empty[2][4];
      Bytes16 stops[2] = {}, anyEmpty[2] = {};
      for (int part = 0; part < 8; ++part) {
        stops[part / 4] |=
            NarrowStops<Mark, LineEnds, KeepEmpty>(p + 16 * part, empty[part / 4][part % 4]);
        anyEmpty[part / 4] |= empty[part / 4][part % 4];
      }
      if (AnyLane(stops[0] | stops[1])) {
        if (AnyLane(stops[0])) return block;
        if (KeepEmpty && AnyLane(anyEmpty[0])) {
          if (notes.count + 64 > EmptyLineRoom) return block;
          NoteEmptyLines(BlockMask(empty[0]), block, notes);
        }
        return block + 64;
      }
      if constexpr (KeepEmpty) {
        if (AnyLane(anyEmpty[0] | anyEmpty[1])) {
          if (notes.count + 128 > EmptyLineRoom) break;
          NoteEmptyLines(BlockMask(empty[0]), block, notes);
          NoteEmptyLines(BlockMask(empty[1]), block + 64, notes);
        }
      }
    }
  }
  for (; end - block > 64; block += 64) {
    const char* p = data + block;
    Bytes16 empty[4];
    Bytes16 stops = NarrowStops<Mark, LineEnds, KeepEmpty>(p, empty[0]) |
                    NarrowStops<Mark, LineEnds, KeepEmpty>(p + 16, empty[1]) |
                    NarrowStops<Mark, LineEnds, KeepEmpty>(p + 32, empty[2]) |
                    NarrowStops<Mark, LineEnds, KeepEmpty>(p + 48, empty[3]);
    if (AnyLane(stops)) break;
    if constexpr (KeepEmpty) {
      if (AnyLane((empty[0] | empty[1]) | (empty[2] | empty[3]))) {
        if (notes.count + 64 > EmptyLineRoom) break;
        NoteEmptyLines(BlockMask(empty), block, notes);
      }
    }
  }
  return block;
}

// Where the line feeds of the block at p stand.
__attribute__((always_inline)) inline std::uint64_t NarrowLineFeeds(const char* p) {
  Bytes16 hits[4];
  for (int part = 0; part < 4; ++part) hits[part] = Load(p + 16 * part) == Splat('\n');
  return BlockMask(hits);
}

#if defined(BRINDLE_WIDE_SCAN)
// The same, thirty-two bytes at a time, on processors with AVX2.
template <LineMark Mark, Ends LineEnds, bool KeepEmpty>
__attribute__((target("avx2"))) inline __m256i WideStops(const char* at, __m256i& empty) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  // NUL, Ctrl-Z and a ";" mark have low halves of their own (0, A and B):
  // each byte looks itself up by its low half in a table that holds them
  // there, and is one of them when it finds itself (a byte of 0x80 and up
  // finds 0).
  const char n = '\x80', s = Mark == LineMark::Semicolon ? ';' : n;
  const __m256i rare = _mm256_setr_epi8(0, n, n, n, n, n, n, n, n, n, CtrlZ, s, n, n, n, n,  //
                                        0, n, n, n, n, n, n, n, n, n, CtrlZ, s, n, n, n, n);
  __m256i found = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(rare, bytes), bytes);
  if constexpr (Mark == LineMark::Directive)
    found =
        _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(';')),
                                                _mm256_cmpeq_epi8(after, _mm256_set1_epi8('#'))));
  __m256i isLf = _mm256_cmpeq_epi8(bytes, lf);
  if constexpr (LineEnds == Ends::CrLf) {
    found = _mm256_or_si256(
        found, _mm256_xor_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(after, lf)));
    empty = _mm256_and_si256(isLf, _mm256_cmpeq_epi8(after, cr));
  } else {
    found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, cr));
    empty = _mm256_and_si256(isLf, _mm256_cmpeq_epi8(after, lf));
  }
  if constexpr (!KeepEmpty) found = _mm256_or_si256(found, empty);
  return found;
}

template <LineMark Mark, Ends LineEnds, bool KeepEmpty>
__attribute__((target("avx2"))) inline std::size_t WideSweep(const char* data, std::size_t block,
                                                             std::size_t end, EmptyNotes& notes) {
  auto mask = [](__m256i low, __m256i high) __attribute__((target("avx2"))) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
  };
  if (end - block <= 64 || EdgeStops<LineEnds, KeepEmpty>(data + block)) return block;
  if (end > 128) {
    for (const std::size_t limit = end - 128; block < limit; block += 128) {
      const char* p = data + block;
      __m256i empty[4];
      __m256i first = _mm256_or_si256(WideStops<Mark, LineEnds, KeepEmpty>(p, empty[0]),
                                      WideStops<Mark, LineEnds, KeepEmpty>(p + 32, empty[1]));
      __m256i second = _mm256_or_si256(WideStops<Mark, LineEnds, KeepEmpty>(p + 64, empty[2]),
                                       WideStops<Mark, LineEnds, KeepEmpty>(p + 96, empty[3]));
      __m256i stops = _mm256_or_si256(first, second);
      if (!_mm256_testz_si256(stops, stops)) {
        if (!_mm256_testz_si256(first, first)) return block;
        if constexpr (KeepEmpty) {
          __m256i any = _mm256_or_si256(empty[0], empty[1]);
          if (!_mm256_testz_si256(any, any)) {
            if (notes.count + 64 > EmptyLineRoom) return block;
            NoteEmptyLines(mask(empty[0], empty[1]), block, notes);
          }
        }
        return block + 64;
      }
      if constexpr (KeepEmpty) {
        __m256i any = _mm256_or_si256(_mm256_or_si256(empty[0], empty[1]),
                                      _mm256_or_si256(empty[2], empty[3]));
        if (!_mm256_testz_si256(any, any)) {
          if (notes.count + 128 > EmptyLineRoom) break;
          NoteEmptyLines(mask(empty[0], empty[1]), block, notes);
          NoteEmptyLines(mask(empty[2], empty[3]), block + 64, notes);
        }
      }
    }
  }
  for (; end - block > 64; block += 64) {
    const char* p = data + block;
    __m256i empty[2];
    __m256i stops = _mm256_or_si256(WideStops<Mark, LineEnds, KeepEmpty>(p, empty[0]),
                                    WideStops<Mark, LineEnds, KeepEmpty>(p + 32, empty[1]));
    if (!_mm256_testz_si256(stops, stops)) break;
    if constexpr (KeepEmpty) {
      __m256i any = _mm256_or_si256(empty[0], empty[1]);
      if (!_mm256_testz_si256(any, any)) {
        if (notes.count + 64 > EmptyLineRoom) break;
        NoteEmptyLines(mask(empty[0], empty[1]), block, notes);
      }
    }
  }
  return block;
}

__attribute__((target("avx2"))) inline std::uint64_t WideLineFeeds(const char* p) {
  std::uint64_t mask = 0;
  for (int part = 0; part < 2; ++part) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')))))
            << (32 * part);
  }
  return mask;
}
#endif

// The end of the run of plain lines that starts at pos, a line start (pos
// itself when the first line is not plain). Blocks of 64 bytes are judged
// whole, each with the byte after it, so the last few lines of the buffer are
// always left to ReadLine. The block the run ends in is kept, since the next
// run starts there too. After a block judged bit by bit without a fault, the
// blocks that follow are swept, each with one test of its bytes (Sweep, as
// the lines of the block before end, with CR LF or LF alone), up to one the
// test cannot pass; that one is judged bit by bit, and if it holds no fault
// after all (its lines end the other way), the sweep goes on after it. The
// run's end in the swept blocks is their last line feed (LineFeeds). With
// KeepEmpty, empty lines stay inside the run and are noted while there is
// room; the notes may name empty lines past the run's end.
// Always inlined, so that the wide masks are worked out inside the loop.
template <LineMark Mark, bool KeepEmpty, ByteMasks (*Masks)(const char*),
          std::size_t (*CrLfSweep)(const char*, std::size_t, std::size_t, EmptyNotes&),
          std::size_t (*LineFeedSweep)(const char*, std::size_t, std::size_t, EmptyNotes&),
          std::uint64_t (*LineFeeds)(const char*)>
__attribute__((always_inline)) inline RunEnd PlainRunEnd(const char* data, std::size_t pos,
                                                         std::size_t end, BlockFaults& last,
                                                         EmptyNotes& notes) {
  std::size_t runEnd = pos;
  std::uint64_t lone = 0, paired = 0;
  for (std::size_t block = pos & ~std::size_t{63}; end - block > 64; block += 64) {
    if (last.block != block || last.mark != Mark)
      RecordFaults(Masks(data + block), data, block, Mark, last);
    // Faults in front of the run belong to lines already read.
    std::uint64_t ahead = ~std::uint64_t{0} << (block < pos ? pos - block : 0);
    std::uint64_t faults = last.faults & ahead;
    std::uint64_t empties = 0;
    if constexpr (KeepEmpty) {
      // With no room left to note them, empty lines end the run after all.
      empties = last.emptyAfter & ahead;
      if (empties && notes.count + 64 > EmptyLineRoom) faults |= empties;
    } else {
      faults |= last.emptyStarts & ahead;
    }
    std::uint64_t lineEnds = last.lineFeeds & ahead;
    // The line ends in front of the first fault close whole plain lines.
    if (faults) {
      std::uint64_t before = (faults & (0 - faults)) - 1;
      lineEnds &= before;
      empties &= before >> 1;
    }
    if constexpr (KeepEmpty) {
      for (; empties; empties &= empties - 1)
        notes.starts[notes.count++] = static_cast<std::uint32_t>(
            block + static_cast<std::size_t>(__builtin_ctzll(empties)) + 1 - pos);
    }
    lone |= lineEnds & last.loneLineFeeds;
    paired |= lineEnds & ~last.loneLineFeeds;
    if (lineEnds) runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineEnds));
    if (faults)
      return {runEnd, lone != 0, lone != 0 && paired == 0, 0,
              (faults & (0 - faults) & last.faults) != 0};
    bool lineFeedsAlone = (last.loneLineFeeds & ahead) != 0;
    std::size_t from = block + 64;
    std::size_t stop;
    if (lineFeedsAlone) {
      stop = LineFeedSweep(data, from, end, notes);
      // A sweep of LF lines stops at a CR but takes the LF in front of it,
      // so an empty CR LF line just after the swept blocks is noted here:
      // the LF it follows is theirs, and the block it starts in, judged bit
      // by bit next, does not note it again. With no room left, that last
      // block is judged bit by bit too, and its empty lines end the run.
      if (KeepEmpty && stop != from && data[stop - 1] == '\n' && data[stop] == '\r') {
        if (notes.count < EmptyLineRoom) {
          notes.starts[notes.count++] = static_cast<std::uint32_t>(stop - pos);
        } else {
          stop -= 64;
        }
      }
    } else {
      stop = CrLfSweep(data, from, end, notes);
    }
    for (std::size_t swept = stop; swept != from;) {
      swept -= 64;
      if (std::uint64_t lineFeeds = LineFeeds(data + swept)) {
        runEnd = swept + 64 - static_cast<std::size_t>(__builtin_clzll(lineFeeds));
        lone |= lineFeedsAlone;
        paired |= !lineFeedsAlone;
        break;
      }
    }
    block = stop - 64;
  }
  return {runEnd, lone != 0, lone != 0 && paired == 0, 0, false};
}

template <LineMark Mark, bool KeepEmpty>
RunEnd NarrowPlainRunEnd(const char* data, std::size_t pos, std::size_t end, BlockFaults& last,
                         EmptyNotes& notes) {
  return PlainRunEnd<Mark, KeepEmpty, NarrowMasks<Mark>, NarrowSweep<Mark, Ends::CrLf, KeepEmpty>,
                     NarrowSweep<Mark, Ends::LineFeed, KeepEmpty>, NarrowLineFeeds>(data, pos, end,
                                                                                    last, notes);
}

#if defined(BRINDLE_WIDE_SCAN)
template <LineMark Mark, bool KeepEmpty>
__attribute__((target("avx2"), flatten)) RunEnd WidePlainRunEnd(const char* data, std::size_t pos,
                                                                std::size_t end, BlockFaults& last,
                                                                EmptyNotes& notes) {
  return PlainRunEnd<Mark, KeepEmpty, WideMasks<Mark>, WideSweep<Mark, Ends::CrLf, KeepEmpty>,
                     WideSweep<Mark, Ends::LineFeed, KeepEmpty>, WideLineFeeds>(data, pos, end,
                                                                                last, notes);
}
#endif

template <LineMark Mark>
RunEnd PlainRunEndOf(const char* data, std::size_t pos, std::size_t end, bool wide,
                     BlockFaults& last, EmptyNotes& notes) {
#if defined(BRINDLE_WIDE_SCAN)
  if (wide) {
    return notes.starts != nullptr ? WidePlainRunEnd<Mark, true>(data, pos, end, last, notes)
                                   : WidePlainRunEnd<Mark, false>(data, pos, end, last, notes);
  }
#else
  (void)wide;
#endif
  return notes.starts != nullptr ? NarrowPlainRunEnd<Mark, true>(data, pos, end, last, notes)
                                 : NarrowPlainRunEnd<Mark, false>(data, pos, end, last, notes);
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
                       BlockFaults& last, std::uint32_t* emptyLines) {
  EmptyNotes notes{pos, emptyLines, 0};
  RunEnd runEnd;
  switch (mark) {
    case LineMark::None:
      runEnd = PlainRunEndOf<LineMark::None>(data, pos, end, wide, last, notes);
      break;
    case LineMark::Semicolon:
      runEnd = PlainRunEndOf<LineMark::Semicolon>(data, pos, end, wide, last, notes);
      break;
    case LineMark::Directive:
      runEnd = PlainRunEndOf<LineMark::Directive>(data, pos, end, wide, last, notes);
      break;
  }
  // Notes past the run's end name lines the next run reads again.
  while (notes.count > 0 && pos + notes.starts[notes.count - 1] >= runEnd.end) --notes.count;
  runEnd.emptyLines = notes.count;
  return runEnd;
}
