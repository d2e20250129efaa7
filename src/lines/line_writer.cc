// The line writer: lines gathered in a file number's buffer and written
// out in large pieces; a piece larger than the buffer, or a large run of
// plain lines, goes straight out. Runs get CR LF line ends on the way.
#include <algorithm>
#include <cstring>

#include "lines/file_slot.h"
#include "lines/lines.h"
#include "scan/scan.h"

namespace {

// A run at least this long that needs no CR goes out from where it was read,
// together with what the buffer holds, instead of being copied in first.
// Below about 100 KiB the write of its own costs more than the copy saves.
constexpr std::size_t DirectRunSize = 128 * 1024;

// Bytes added to what the buffer holds; more than it takes go straight out.
void Gather(FileSlot& slot, std::string_view bytes) {
  if (slot.pos + bytes.size() > BufferSize) {
    Flush(slot);
    if (bytes.size() > BufferSize) {
      Put(slot, bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(slot.buffer.get() + slot.pos, bytes.data(), bytes.size());
  slot.pos += bytes.size();
}

// Lines that end with CR LF or LF alone, copied with a CR put before each lone
// LF (every LF, when no line ends with CR LF). Each piece is taken small
// enough for its copy to fit whatever its lines.
void WriteWithCrLf(FileSlot& slot, std::string_view lines, bool everyLineFeed, bool wide) {
  bool crBefore = false;
  while (!lines.empty()) {
    if (BufferSize - slot.pos < 256) Flush(slot);
    std::size_t size = std::min(lines.size(), (BufferSize - slot.pos - 64) / 2);
    char* to = slot.buffer.get() + slot.pos;
    slot.pos += (everyLineFeed ? ExpandEveryLineFeed(lines.data(), size, wide, to)
                               : ExpandLineFeeds(lines.data(), size, crBefore, wide, to)) -
                to;
    crBefore = lines[size - 1] == '\r';
    lines.remove_prefix(size);
  }
}

// The last line feed among size bytes; null when there is none.
const char* LastLineFeed(const char* data, std::size_t size) {
  for (const char* at = data + size; at != data;) {
    if (*--at == '\n') return at;
  }
  return nullptr;
}

// Lines with small mode's cut made in each. Each piece ends at a line end,
// so that blanks in front of a cut are still in the buffer when the cut
// drops them, and is taken small enough for its copy to fit.
void WriteWithoutComments(FileSlot& slot, std::string_view lines, bool wide) {
  while (!lines.empty()) {
    if (BufferSize - slot.pos < 256) Flush(slot);
    std::size_t room = (BufferSize - slot.pos - 64) / 3 * 2;
    std::size_t size = lines.size();
    if (size > room) {
      const char* lineFeed = LastLineFeed(lines.data(), room);
      if (lineFeed == nullptr && slot.pos > 0) {
        Flush(slot);
        continue;
      }
      if (lineFeed == nullptr) {
        // One line longer than the buffer holds: cut in memory of its own.
        size = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(lines.data() + room, '\n', size - room)) -
            lines.data() + 1);
        std::string copy(size / 2 * 3 + 128, '\0');
        char* end = CutComments(lines.data(), size, wide, copy.data());
        Gather(slot, {copy.data(), static_cast<std::size_t>(end - copy.data())});
        lines.remove_prefix(size);
        continue;
      }
      size = static_cast<std::size_t>(lineFeed - lines.data() + 1);
    }
    char* to = slot.buffer.get() + slot.pos;
    slot.pos += CutComments(lines.data(), size, wide, to) - to;
    lines.remove_prefix(size);
  }
}

}  // namespace

void WriteLine(FileTable& files, int number, std::string_view text) {
  FileSlot& slot = SlotOf(files, number);
  if (slot.pos + text.size() + 2 > BufferSize) {
    Flush(slot);
    if (text.size() + 2 > BufferSize) {
      Put(slot, text.data(), text.size());
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(slot.buffer.get() + slot.pos, text.data(), text.size());
  slot.pos += text.size();
  slot.buffer[slot.pos++] = '\r';
  slot.buffer[slot.pos++] = '\n';
}

void WriteLines(FileTable& files, int number, std::string_view lines) {
  if (!lines.empty()) Gather(SlotOf(files, number), lines);
}

namespace {

// Hands each stretch of a run's lines between its empty lines to write.
template <typename Write>
void ForEachStretch(const PlainRun& run, Write write) {
  std::size_t from = 0;
  for (std::size_t k = 0; k < run.EmptyInsideCount; ++k) {
    std::size_t start = run.EmptyInside[k];
    write(run.Lines.substr(from, start - from));
    from = start + (run.Lines[start] == '\r' ? 2 : 1);
  }
  write(run.Lines.substr(from));
}

}  // namespace

void WritePlainLines(FileTable& files, int number, const PlainRun& run) {
  if (run.Lines.empty()) return;
  FileSlot& slot = SlotOf(files, number);
  bool wide = files.WideScan;
  if (!run.LineFeedEnds && run.EmptyInsideCount != 0) {
    // A run is no longer than a read buffer, so it fits once the buffer is
    // written out; its copy is no longer than the run.
    if (slot.pos + run.Lines.size() > BufferSize) Flush(slot);
    char* to = slot.buffer.get() + slot.pos;
    slot.pos += CopyWithoutEmptyLines(run.Lines.data(), run.Lines.size(), run.EmptyInside,
                                      run.EmptyInsideCount, wide, to) -
                to;
    return;
  }
  if (run.LineFeedEnds) {
    // Each stretch between the empty lines gets its CRs in one copy where the
    // buffer has room for its worst case, as WriteWithCrLf takes it.
    ForEachStretch(run, [&](std::string_view lines) {
      if (2 * lines.size() + 64 > BufferSize - slot.pos) {
        Flush(slot);
        if (2 * lines.size() + 64 > BufferSize) {
          WriteWithCrLf(slot, lines, run.OnlyLineFeedEnds, wide);
          return;
        }
      }
      char* to = slot.buffer.get() + slot.pos;
      slot.pos +=
          (run.OnlyLineFeedEnds ? ExpandEveryLineFeed(lines.data(), lines.size(), wide, to)
                                : ExpandLineFeeds(lines.data(), lines.size(), false, wide, to)) -
          to;
    });
    return;
  }
  // Lines that all end with CR LF, none of them empty, as they stand.
  std::string_view lines = run.Lines;
  if (lines.size() >= DirectRunSize) {
    FlushWith(slot, lines);
  } else {
    // Shorter than the buffer, so it fits once the buffer is written out.
    if (slot.pos + lines.size() > BufferSize) Flush(slot);
    std::memcpy(slot.buffer.get() + slot.pos, lines.data(), lines.size());
    slot.pos += lines.size();
  }
}

void WriteLinesWithoutComments(FileTable& files, int number, const PlainRun& run) {
  if (run.Lines.empty()) return;
  FileSlot& slot = SlotOf(files, number);
  bool wide = files.WideScan;
  ForEachStretch(run, [&](std::string_view lines) {
    if (!lines.empty()) WriteWithoutComments(slot, lines, wide);
  });
}
