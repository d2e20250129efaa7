// DOS file numbers on Linux descriptors, with a buffered line reader and a
// buffered line writer. The buffers of a number are kept for the whole run.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRINDLE_WIDE_SCAN 1
#endif

#include "driver/errors.h"
#include "platform/descriptors.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t BufferSize = 256 * 1024;
constexpr char CtrlZ = '\x1A';

// What one block of 64 bytes of a read buffer holds for a run of plain lines:
// bit k stands for byte k. A fault is a byte where the run must stop: a line
// end other than CR LF, an empty line, NUL, Ctrl-Z or the mark.
struct BlockFaults {
  static constexpr std::size_t None = ~std::size_t{0};
  std::size_t block = None;  // offset of the block in the buffer
  LineMark mark = LineMark::None;
  std::uint64_t lineFeeds = 0;
  std::uint64_t faults = 0;
};

struct FileSlot {
  int fd = -1;
  std::string name;  // for messages
  bool writing = false;
  std::unique_ptr<char[]> buffer;
  std::size_t pos = 0;         // reading: next byte; writing: bytes held
  std::size_t end = 0;         // reading: bytes held
  bool atEnd = false;          // reading: end of file or Ctrl-Z met
  bool skipLineFeed = false;   // reading: the last line ended at a CR
  std::string carry;           // reading: a line that spans reads or held NUL bytes
  BlockFaults lastBlock;       // reading: the block looked at last, kept for the next run
  std::uint64_t offset = 0;    // reading: where the next read starts
  std::uint64_t sizeLeft = 0;  // reading: bytes the file held at its open, less those read
  bool drained = false;        // reading: a short read met the end of the file
};

// The existence test's file, which the interpreter has just written and the
// test opens next: it stays open in between, which saves an open, a close
// and a look at what the file is.
struct HandedOver {
  std::string name;
  int fd = -1;
  std::uint64_t size = 0;
} Handed;

void DropHandedOver() {
  if (Handed.fd >= 0) close(Handed.fd);
  Handed.fd = -1;
}

// Slot k stands for file number k + 1; slots live apart so that a line handed
// out stays valid while other numbers are opened.
std::vector<std::unique_ptr<FileSlot>> Slots;

[[noreturn]] void Refused(const char* what, const std::string& name) {
  FatalStop(std::string("Cannot ") + what + " " + name + ": " + std::strerror(errno) + ".");
}

FileSlot& SlotOf(int number) { return *Slots.at(static_cast<std::size_t>(number - 1)); }

FileSlot& Claim(int number, int fd, const std::string& name, bool writing) {
  while (Slots.size() < static_cast<std::size_t>(number))
    Slots.push_back(std::make_unique<FileSlot>());
  FileSlot& slot = SlotOf(number);
  if (!slot.buffer) slot.buffer.reset(new char[BufferSize]);
  slot.fd = fd;
  slot.name = name;
  slot.writing = writing;
  slot.pos = slot.end = 0;
  slot.atEnd = slot.skipLineFeed = false;
  slot.carry.clear();
  slot.lastBlock.block = BlockFaults::None;
  slot.offset = slot.sizeLeft = 0;
  slot.drained = false;
  return slot;
}

// Loads more bytes; false at the end of the file. A read that comes back short
// once the size the file had at its open is all read has met the end, so the
// read that would only say so is saved.
bool Fill(FileSlot& slot) {
  for (;;) {
    if (slot.drained) return false;
    ssize_t got = pread(slot.fd, slot.buffer.get(), BufferSize, static_cast<off_t>(slot.offset));
    if (got >= 0) {
      std::size_t size = static_cast<std::size_t>(got);
      slot.offset += size;
      slot.lastBlock.block = BlockFaults::None;
      slot.pos = 0;
      slot.end = size;
      slot.drained = size < BufferSize && size >= slot.sizeLeft;
      slot.sizeLeft -= std::min<std::uint64_t>(slot.sizeLeft, size);
      return got > 0;
    }
    if (errno != EINTR) Refused("read", slot.name);
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

void Flush(FileSlot& slot) {
  if (!WriteAll(slot.fd, slot.buffer.get(), slot.pos)) Refused("write", slot.name);
  slot.pos = 0;
}

// The bytes that end or interrupt a line.
bool IsSpecial(char c) { return c == '\r' || c == '\n' || c == '\0' || c == CtrlZ; }

#if defined(__SSE2__)
// The first byte at or after p that ends or interrupts a line; end when none
// does. Sixteen bytes are tested at a time.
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

// Where CR, LF and the rare bytes stand in one block of 64: bit k is byte k.
// The rare bytes end a run whatever surrounds them: NUL, Ctrl-Z and the mark
// (for ";#", its ";", so the byte after the block must be readable).
struct ByteMasks {
  std::uint64_t cr = 0, lf = 0, rare = 0;
};

// Sixteen bytes at a time (SSE2, which every x86-64 has), else byte by byte.
template <LineMark Mark>
ByteMasks NarrowMasks(const char* p) {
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

// Whether the processor has AVX2, and whether the wide masks are used.
const bool WideScanAvailable = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
bool WideScan = WideScanAvailable;
#endif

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
  faults |= m.lf & ~((m.cr << 1) | crBefore);                 // an LF without its CR
  faults |= ((m.lf << 1) | lineStartBefore) & (m.cr | m.lf);  // an empty line
  out.block = block;
  out.mark = mark;
  out.lineFeeds = m.lf;
  out.faults = faults;
}

// The end of the run of plain lines that starts at pos, a line start (pos
// itself when the first line is not plain). Blocks of 64 bytes are judged
// whole, each with the byte after it, so the last few lines of the buffer are
// always left to ReadLine. The block the run ends in is kept, since the next
// run starts there too.
// Always inlined, so that the wide masks are worked out inside the loop.
template <LineMark Mark, ByteMasks (*Masks)(const char*)>
__attribute__((always_inline)) inline std::size_t PlainRunEnd(const char* data, std::size_t pos,
                                                              std::size_t end, BlockFaults& last) {
  std::size_t runEnd = pos;
  for (std::size_t block = pos & ~std::size_t{63}; end - block > 64; block += 64) {
    if (last.block != block || last.mark != Mark)
      RecordFaults(Masks(data + block), data, block, Mark, last);
    // Faults in front of the run belong to lines already read.
    std::uint64_t ahead = ~std::uint64_t{0} << (block < pos ? pos - block : 0);
    std::uint64_t faults = last.faults & ahead;
    std::uint64_t lineEnds = last.lineFeeds & ahead;
    // The line ends in front of the first fault close whole plain lines.
    if (faults) lineEnds &= (faults & (0 - faults)) - 1;
    if (lineEnds) runEnd = block + 64 - static_cast<std::size_t>(__builtin_clzll(lineEnds));
    if (faults) break;
  }
  return runEnd;
}

#if defined(BRINDLE_WIDE_SCAN)
template <LineMark Mark>
__attribute__((target("avx2"))) std::size_t WidePlainRunEnd(const char* data, std::size_t pos,
                                                            std::size_t end, BlockFaults& last) {
  return PlainRunEnd<Mark, WideMasks<Mark>>(data, pos, end, last);
}
#endif

template <LineMark Mark>
std::size_t FindPlainRunEnd(const char* data, std::size_t pos, std::size_t end, BlockFaults& last) {
#if defined(BRINDLE_WIDE_SCAN)
  if (WideScan) return WidePlainRunEnd<Mark>(data, pos, end, last);
#endif
  return PlainRunEnd<Mark, NarrowMasks<Mark>>(data, pos, end, last);
}

// Skips the NULs and the line feed of a CR LF before a line; false when the
// file has no further line.
bool FindLineStart(FileSlot& slot) {
  for (;;) {
    if (slot.pos == slot.end && !Fill(slot)) return false;
    char c = slot.buffer[slot.pos];
    if (c == '\0') {
      ++slot.pos;
    } else if (c == '\n' && slot.skipLineFeed) {
      ++slot.pos;
      slot.skipLineFeed = false;
    } else {
      slot.skipLineFeed = false;
      if (c == CtrlZ) return false;
      return true;
    }
  }
}

}  // namespace

// Opens path without blocking on a FIFO, then blocks again for writing.
int OpenWithoutBlocking(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY)
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenOutputDescriptor(const std::string& requestedName, const std::string& typedName) {
  return OpenWithoutBlocking(ResolveOutputName(requestedName, typedName),
                             O_WRONLY | O_CREAT | O_TRUNC);
}

int LowestFreeFileNumber() {
  for (std::size_t k = 0; k < Slots.size(); ++k) {
    if (Slots[k]->fd < 0) return static_cast<int>(k + 1);
  }
  return static_cast<int>(Slots.size() + 1);
}

bool SetWideScan(bool wanted) {
#if defined(BRINDLE_WIDE_SCAN)
  bool before = WideScan;
  WideScan = wanted && WideScanAvailable;
  return before;
#else
  (void)wanted;
  return false;
#endif
}

void HandOver(const std::string& name, int fd, std::uint64_t size) {
  DropHandedOver();
  Handed = {name, fd, size};
}

void OpenForReading(int number, const std::string& name) {
  if (Handed.fd >= 0 && Handed.name == name) {
    Claim(number, Handed.fd, name, false).sizeLeft = Handed.size;
    Handed.fd = -1;
    return;
  }
  DropHandedOver();
  int fd = OpenName(name, O_RDONLY);
  if (fd < 0) Refused("open", name);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    Refused("open", name);
  }
  Claim(number, fd, name, false).sizeLeft = static_cast<std::uint64_t>(info.st_size);
}

bool CreateForWriting(int number, const std::string& name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) Refused("create", name);
  Claim(number, fd, name, true);
  return true;
}

void OpenOutputForWriting(int number, const std::string& requestedName,
                          const std::string& typedName) {
  int fd = OpenOutputDescriptor(requestedName, typedName);
  if (fd < 0) Refused("create", typedName);
  Claim(number, fd, typedName, true);
}

bool ReadLine(int number, std::string_view& line) {
  FileSlot& slot = SlotOf(number);
  if (slot.atEnd || !FindLineStart(slot)) {
    slot.atEnd = true;
    return false;
  }
  slot.carry.clear();
  bool carried = false;
  for (;;) {
    const char* data = slot.buffer.get();
    std::size_t stop =
        static_cast<std::size_t>(FindSpecial(data + slot.pos, data + slot.end) - data);
    std::string_view piece(data + slot.pos, stop - slot.pos);
    if (stop == slot.end) {
      slot.carry.append(piece);
      carried = true;
      if (!Fill(slot)) {
        slot.atEnd = true;
        break;
      }
      continue;
    }
    char c = data[stop];
    slot.pos = stop + 1;
    if (c == '\0') {
      slot.carry.append(piece);
      carried = true;
      continue;
    }
    if (c == CtrlZ) slot.atEnd = true;
    if (c == '\r') slot.skipLineFeed = true;
    if (!carried) {
      line = piece;
      return true;
    }
    slot.carry.append(piece);
    break;
  }
  line = slot.carry;
  return true;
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

std::string_view ReadPlainLines(int number, LineMark mark, std::size_t& emptyLines) {
  emptyLines = 0;
  FileSlot& slot = SlotOf(number);
  if (slot.atEnd) return {};
  const char* data = slot.buffer.get();
  if (slot.skipLineFeed) {
    // The line feed of the CR that ended the last line; NULs in front of it
    // are ReadLine's business.
    if (slot.pos == slot.end || data[slot.pos] == '\0') return {};
    if (data[slot.pos] == '\n') ++slot.pos;
    slot.skipLineFeed = false;
  }
  std::size_t start = slot.pos;
  while (slot.end - start >= 2 && data[start] == '\r' && data[start + 1] == '\n') start += 2;
  emptyLines = (start - slot.pos) / 2;
  switch (mark) {
    case LineMark::None:
      slot.pos = FindPlainRunEnd<LineMark::None>(data, start, slot.end, slot.lastBlock);
      break;
    case LineMark::Semicolon:
      slot.pos = FindPlainRunEnd<LineMark::Semicolon>(data, start, slot.end, slot.lastBlock);
      break;
    case LineMark::Directive:
      slot.pos = FindPlainRunEnd<LineMark::Directive>(data, start, slot.end, slot.lastBlock);
      break;
  }
  return {data + start, slot.pos - start};
}

void WriteLine(int number, std::string_view text) {
  FileSlot& slot = SlotOf(number);
  if (slot.pos + text.size() + 2 > BufferSize) {
    Flush(slot);
    if (text.size() + 2 > BufferSize) {
      if (!WriteAll(slot.fd, text.data(), text.size())) Refused("write", slot.name);
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(slot.buffer.get() + slot.pos, text.data(), text.size());
  slot.pos += text.size();
  slot.buffer[slot.pos++] = '\r';
  slot.buffer[slot.pos++] = '\n';
}

void WriteLines(int number, std::string_view lines) {
  if (lines.empty()) return;
  FileSlot& slot = SlotOf(number);
  if (slot.pos + lines.size() > BufferSize) {
    Flush(slot);
    if (lines.size() > BufferSize) {
      if (!WriteAll(slot.fd, lines.data(), lines.size())) Refused("write", slot.name);
      return;
    }
  }
  std::memcpy(slot.buffer.get() + slot.pos, lines.data(), lines.size());
  slot.pos += lines.size();
}

void CloseFileNumber(int number) {
  FileSlot& slot = SlotOf(number);
  if (slot.writing) Flush(slot);
  int fd = slot.fd;
  slot.fd = -1;
  if (close(fd) != 0) Refused("close", slot.name);
}

void CloseAllFiles() {
  DropHandedOver();
  for (auto& slot : Slots) {
    if (slot->fd < 0) continue;
    if (slot->writing) WriteAll(slot->fd, slot->buffer.get(), slot->pos);
    close(slot->fd);
    slot->fd = -1;
  }
}

void DeleteFile(const std::string& name) {
  if (Handed.name == name) DropHandedOver();
  if (unlink(name.c_str()) != 0) Refused("delete", name);
}
