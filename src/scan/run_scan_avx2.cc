// The line reader's scan of a run of plain lines, thirty-two bytes at a time
// on processors with AVX2: the sweeps and masks of run_scan.cc made of AVX2
// instructions. The build takes this file for x86-64 alone.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "scan/masks_avx2.h"
#include "scan/run_scan_loop.h"
#include "scan/scan.h"
#include "scan/wide_scans.h"

namespace {

// The lanes of the thirty-two bytes at at that a sweep cannot take: NarrowStops
// of run_scan.cc.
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

// The first block from block on that the sweep cannot take: NarrowSweep of
// run_scan.cc, thirty-two bytes at a time.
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

// Where the line feeds of the block at p stand.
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

template <LineMark Mark, bool KeepEmpty>
__attribute__((target("avx2"), flatten)) RunEnd WidePlainRunEnd(const char* data, std::size_t pos,
                                                                std::size_t end, BlockFaults& last,
                                                                EmptyNotes& notes) {
  return PlainRunEnd<Mark, KeepEmpty, WideMasks<Mark>, WideSweep<Mark, Ends::CrLf, KeepEmpty>,
                     WideSweep<Mark, Ends::LineFeed, KeepEmpty>, WideLineFeeds>(data, pos, end,
                                                                                last, notes);
}

}  // namespace

// Not made AVX2 code itself: it is called first, to learn whether the
// processor has AVX2 at all.
bool WideScanAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Called only where WideScanAvailable() is true, so the call from plain
// code goes straight on to AVX2 code. Where the build inlines across files,
// mark is known in the caller and the switch goes.
RunEnd wide::PlainRunEnd(LineMark mark, const char* data, std::size_t pos, std::size_t end,
                         BlockFaults& last, EmptyNotes& notes) {
  bool keepEmpty = notes.starts != nullptr;
  switch (mark) {
    case LineMark::None:
      return keepEmpty ? WidePlainRunEnd<LineMark::None, true>(data, pos, end, last, notes)
                       : WidePlainRunEnd<LineMark::None, false>(data, pos, end, last, notes);
    case LineMark::Semicolon:
      return keepEmpty ? WidePlainRunEnd<LineMark::Semicolon, true>(data, pos, end, last, notes)
                       : WidePlainRunEnd<LineMark::Semicolon, false>(data, pos, end, last, notes);
    case LineMark::Directive:
      break;
  }
  return keepEmpty ? WidePlainRunEnd<LineMark::Directive, true>(data, pos, end, last, notes)
                   : WidePlainRunEnd<LineMark::Directive, false>(data, pos, end, last, notes);
}
