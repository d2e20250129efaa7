// The line writer: lines gathered in the writer's buffer and written out
// in large pieces; a piece larger than the buffer, or a large run of plain
// lines, goes straight out. Runs get CR LF line ends on the way.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "lines/lines.h"
#include "lines/lines_inside.h"
#include "os/os.h"
#include "scan/scan.h"

namespace {

// A run at least this long that needs no CR goes out from where it was read,
// together with what the buffer holds, instead of being copied in first.
// Below about 100 KiB the write of its own costs more than the copy saves.
constexpr std::size_t DirectRunSize = 128 * 1024;

// The last line feed among size bytes; null when there is none.
const char* LastLineFeed(const char* data, std::size_t size) {
  for (const char* at = data + size; at != data;) {
    if (*--at == '\n') return at;
  }
  return nullptr;
}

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

LineWriter::LineWriter(FileHandle file, std::string name, ScanOptions scans, LineBuffer buffer)
    : sink_(file), name_(std::move(name)), scans_(scans), buffer_(std::move(buffer)) {}

LineWriter::LineWriter(std::unique_ptr<Comparison> comparison, std::string name, ScanOptions scans,
                       LineBuffer buffer)
    : sink_(std::move(comparison)),
      name_(std::move(name)),
      scans_(scans),
      buffer_(std::move(buffer)) {}

LineWriter::~LineWriter() {
  const FileHandle* file = std::get_if<FileHandle>(&sink_);
  if (file == nullptr || *file == NoFile) return;  // a comparison closes its own file
  WriteAll(*file, buffer_.bytes.get(), held_);
  CloseFileHandle(*file);
}

FileHandle LineWriter::File() const {
  const FileHandle* file = std::get_if<FileHandle>(&sink_);
  return file != nullptr ? *file : NoFile;
}

std::unique_ptr<LineWriter> OpenOutputForWriting(const std::string& path, const std::string& name,
                                                 ScanOptions scans, LineBuffers& buffers) {
  FileHandle file = OpenPath(path, Opening::Empty);
  // A FIFO is opened without waiting for a reader, so that a run in a
  // script never hangs; the system's own words for that would mislead.
  if (file == NoFile && errno == ENXIO)
    throw Refusal{"Cannot create " + name + ": no program is reading this FIFO."};
  if (file == NoFile) Refused("create", name);
  return std::make_unique<LineWriter>(file, name, scans, buffers.Take());
}

// Writes bytes to the file, or compares them with the file's next bytes.
void LineWriter::Put(const char* data, std::size_t size) {
  if (const FileHandle* file = std::get_if<FileHandle>(&sink_)) {
    if (!WriteAll(*file, data, size)) Refused("write", name_);
  } else {
    std::get<std::unique_ptr<Comparison>>(sink_)->Compare(data, size);
  }
}

void LineWriter::Flush() {
  Put(buffer_.bytes.get(), held_);
  held_ = 0;
}

// Writes out what the buffer holds and then bytes, in one call where the
// system takes them whole.
void LineWriter::FlushWith(std::string_view bytes) {
  const FileHandle* file = std::get_if<FileHandle>(&sink_);
  if (file == nullptr) {
    Flush();
    Put(bytes.data(), bytes.size());
    return;
  }
  if (!WriteBoth(*file, {buffer_.bytes.get(), held_}, bytes)) Refused("write", name_);
  held_ = 0;
}

void LineWriter::Close(LineBuffers& buffers) {
  Flush();
  buffers.Give(std::move(buffer_));
  if (FileHandle* file = std::get_if<FileHandle>(&sink_)) {
    FileHandle closing = *file;
    *file = NoFile;
    if (!CloseFileHandle(closing)) Refused("close", name_);
  } else {
    std::get<std::unique_ptr<Comparison>>(sink_).reset();
  }
}

Difference LineWriter::FinishComparing(LineBuffers& buffers) {
  Flush();
  buffers.Give(std::move(buffer_));
  auto* comparison = std::get_if<std::unique_ptr<Comparison>>(&sink_);
  if (comparison == nullptr || !*comparison) return {};
  Difference difference = (*comparison)->Finish();
  comparison->reset();
  return difference;
}

// Bytes added to what the buffer holds; more than it takes go straight out.
void LineWriter::Gather(std::string_view bytes) {
  if (held_ + bytes.size() > BufferSize) {
    Flush();
    if (bytes.size() > BufferSize) {
      Put(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.bytes.get() + held_, bytes.data(), bytes.size());
  held_ += bytes.size();
}

// Lines that end with CR LF or LF alone, copied with a CR put before each lone
// LF (every LF, when no line ends with CR LF). Each piece is taken small
// enough for its copy to fit whatever its lines.
void LineWriter::WriteWithCrLf(std::string_view lines, bool everyLineFeed) {
  bool crBefore = false;
  while (!lines.empty()) {
    if (BufferSize - held_ < 256) Flush();
    std::size_t size = std::min(lines.size(), (BufferSize - held_ - 64) / 2);
    char* to = buffer_.bytes.get() + held_;
    held_ += (everyLineFeed ? ExpandEveryLineFeed(lines.data(), size, false, scans_.wide, to)
                            : ExpandLineFeeds(lines.data(), size, crBefore, scans_.wide, to)) -
             to;
    crBefore = lines[size - 1] == '\r';
    lines.remove_prefix(size);
  }
}

// Lines with small mode's cut made in each. Each piece ends at a line end,
// so that blanks in front of a cut are still in the buffer when the cut
// drops them, and is taken small enough for its copy to fit.
void LineWriter::WriteWithoutComments(std::string_view lines) {
  while (!lines.empty()) {
    if (BufferSize - held_ < 256) Flush();
    std::size_t room = (BufferSize - held_ - 64) / 3 * 2;
    std::size_t size = lines.size();
    if (size > room) {
      const char* lineFeed = LastLineFeed(lines.data(), room);
      if (lineFeed == nullptr && held_ > 0) {
        Flush();
        continue;
      }
      if (lineFeed == nullptr) {
        // One line longer than the buffer holds: cut in memory of its own.
        size = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(lines.data() + room, '\n', size - room)) -
            lines.data() + 1);
        std::string copy(size / 2 * 3 + 128, '\0');
        char* end = CutComments(lines.data(), size, scans_.wide, copy.data());
        Gather({copy.data(), static_cast<std::size_t>(end - copy.data())});
        lines.remove_prefix(size);
        continue;
      }
      size = static_cast<std::size_t>(lineFeed - lines.data() + 1);
    }
    char* to = buffer_.bytes.get() + held_;
    held_ += CutComments(lines.data(), size, scans_.wide, to) - to;
    lines.remove_prefix(size);
  }
}

void LineWriter::WriteLine(std::string_view text) {
  if (held_ + text.size() + 2 > BufferSize) {
    Flush();
    if (text.size() + 2 > BufferSize) {
      Put(text.data(), text.size());
      text = {};
    }
  }
  char* bytes = buffer_.bytes.get();
  if (!text.empty()) std::memcpy(bytes + held_, text.data(), text.size());
  held_ += text.size();
  bytes[held_++] = '\r';
  bytes[held_++] = '\n';
}

void LineWriter::WriteLines(std::string_view lines) {
  if (!lines.empty()) Gather(lines);
}

void LineWriter::WritePlainLines(const PlainRun& run) {
  if (run.Lines.empty()) return;
  bool wide = scans_.wide;
  if (!run.LineFeedEnds && run.EmptyInsideCount != 0) {
    // A run is no longer than a read buffer, so it fits once the buffer is
    // written out; its copy is no longer than the run.
    if (held_ + run.Lines.size() > BufferSize) Flush();
    char* to = buffer_.bytes.get() + held_;
    held_ += CopyWithoutEmptyLines(run.Lines.data(), run.Lines.size(), run.EmptyInside,
                                   run.EmptyInsideCount, wide, to) -
             to;
    return;
  }
  if (run.OnlyLineFeedEnds && 2 * run.Lines.size() + 64 <= BufferSize) {
    // Every line ends with LF alone, so an empty line is an LF at the start
    // or after another: one copy puts the CRs in and leaves the empty lines
    // out, where the buffer has room for its worst case.
    if (2 * run.Lines.size() + 64 > BufferSize - held_) Flush();
    char* to = buffer_.bytes.get() + held_;
    held_ += ExpandEveryLineFeed(run.Lines.data(), run.Lines.size(), run.EmptyInsideCount != 0,
                                 wide, to) -
             to;
    return;
  }
  if (run.LineFeedEnds) {
    // Each stretch between the empty lines gets its CRs in one copy where the
    // buffer has room for its worst case, as WriteWithCrLf takes it.
    ForEachStretch(run, [&](std::string_view lines) {
      if (2 * lines.size() + 64 > BufferSize - held_) {
        Flush();
        if (2 * lines.size() + 64 > BufferSize) {
          WriteWithCrLf(lines, run.OnlyLineFeedEnds);
          return;
        }
      }
      char* to = buffer_.bytes.get() + held_;
      held_ +=
          (run.OnlyLineFeedEnds ? ExpandEveryLineFeed(lines.data(), lines.size(), false, wide, to)
                                : ExpandLineFeeds(lines.data(), lines.size(), false, wide, to)) -
          to;
    });
    return;
  }
  // Lines that all end with CR LF, none of them empty, as they stand.
  std::string_view lines = run.Lines;
  if (lines.size() >= DirectRunSize) {
    FlushWith(lines);
  } else {
    // Shorter than the buffer, so it fits once the buffer is written out.
    if (held_ + lines.size() > BufferSize) Flush();
    std::memcpy(buffer_.bytes.get() + held_, lines.data(), lines.size());
    held_ += lines.size();
  }
}

void LineWriter::WriteLinesWithoutComments(const PlainRun& run) {
  if (run.Lines.empty()) return;
  ForEachStretch(run, [&](std::string_view lines) {
    if (!lines.empty()) WriteWithoutComments(lines);
  });
}
