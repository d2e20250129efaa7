// The line reader's byte scans: the next byte that ends a line, and the end
// of a run of plain lines judged 64 bytes at a time with bit masks.
#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/run_scan_loop.h"
#include "scan/scan.h"
#include "scan/wide_scans.h"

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

template <LineMark Mark, bool KeepEmpty>
RunEnd NarrowPlainRunEnd(const char* data, std::size_t pos, std::size_t end, BlockFaults& last,
                         EmptyNotes& notes) {
  return PlainRunEnd<Mark, KeepEmpty, NarrowMasks<Mark>, NarrowSweep<Mark, Ends::CrLf, KeepEmpty>,
                     NarrowSweep<Mark, Ends::LineFeed, KeepEmpty>, NarrowLineFeeds>(data, pos, end,
                                                                                    last, notes);
}

template <LineMark Mark>
RunEnd PlainRunEndOf(const char* data, std::size_t pos, std::size_t end, bool wide,
                     BlockFaults& last, EmptyNotes& notes) {
  if (wide) return wide::PlainRunEnd(Mark, data, pos, end, last, notes);
  return notes.starts != nullptr ? NarrowPlainRunEnd<Mark, true>(data, pos, end, last, notes)
                                 : NarrowPlainRunEnd<Mark, false>(data, pos, end, last, notes);
}

}  // namespace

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
