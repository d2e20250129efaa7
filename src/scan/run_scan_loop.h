// Inside the scans: the end of a run of plain lines, written once over the
// functions that judge 64 bytes (its masks, its sweeps), which run_scan.cc
// gives it in sixteen-byte lanes and run_scan_avx2.cc in thirty-two-byte
// ones; and what those share.
#ifndef BRINDLE_SCAN_RUN_SCAN_LOOP_H_
#define BRINDLE_SCAN_RUN_SCAN_LOOP_H_

#include <cstddef>
#include <cstdint>

#include "scan/byte_masks.h"
#include "scan/scan.h"
#include "scan/wide_scans.h"

// Private to each file that includes it, as byte_masks.h is.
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

// Notes the empty lines that follow the line feeds of bits, a mask of the
// block at block.
__attribute__((always_inline)) inline void NoteEmptyLines(std::uint64_t bits, std::size_t block,
                                                          EmptyNotes& notes) {
  for (; bits; bits &= bits - 1)
    notes.starts[notes.count++] = static_cast<std::uint32_t>(
        block + static_cast<std::size_t>(__builtin_ctzll(bits)) + 1 - notes.runStart);
}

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

}  // namespace

#endif  // BRINDLE_SCAN_RUN_SCAN_LOOP_H_
