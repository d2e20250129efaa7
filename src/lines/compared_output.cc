// An existing output compared with what a run would write to it: --map
// checks that the file the assembler read is this merge.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "lines/lines.h"
#include "lines/lines_inside.h"
#include "os/os.h"
#include "scan/scan.h"

namespace {

// The text of a line from where it is shown on: its line end dropped, and a
// line cut short marked with "...".
std::string LineText(std::string text) {
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  } else if (text.size() > LineContext) {
    text.resize(LineContext);
    text += "...";
  }
  return text;
}

}  // namespace

Comparison::Comparison(FileHandle file, std::string name) : file_(file), name_(std::move(name)) {}

Comparison::~Comparison() {
  if (file_ != NoFile) CloseFileHandle(file_);
}

// Reads up to size bytes at the file's position; fewer only at its end.
std::size_t Comparison::ReadFull(char* to, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::int64_t done = ReadSome(file_, to + got, size - got);
    if (done < 0) Refused("read", name_);
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return got;
}

// The same for bytes at offset, leaving the position as it is.
std::string Comparison::ReadAt(std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    std::int64_t done = ReadSomeAt(file_, bytes.data() + got, size - got, offset + got);
    if (done < 0) Refused("read", name_);
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  bytes.resize(got);
  return bytes;
}

// Keeps the written bytes from the first difference to the end of its line,
// or LineContext bytes of it, for the difference to be shown.
void Comparison::KeepWritten(const char* data, std::size_t size) {
  std::string& kept = written_;
  if ((!kept.empty() && kept.back() == '\n') || kept.size() > LineContext) return;
  std::size_t room = std::min(size, LineContext + 1 - kept.size());
  const char* lineFeed = static_cast<const char*>(std::memchr(data, '\n', room));
  kept.append(data, lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - data) + 1 : room);
}

// The line of the first difference, read back from the file, whose bytes
// before it are also the written ones.
Difference Comparison::Describe() {
  const std::uint64_t at = differsAt_;
  Difference difference;
  difference.Found = true;
  difference.Line = 1;
  std::uint64_t lineStart = 0;
  for (std::uint64_t offset = 0; offset < at;) {
    std::string piece =
        ReadAt(offset, static_cast<std::size_t>(std::min<std::uint64_t>(at - offset, BufferSize)));
    if (piece.empty()) break;
    difference.Line += CountLineFeeds(piece);
    std::size_t last = piece.rfind('\n');
    if (last != std::string::npos) lineStart = offset + last + 1;
    offset += piece.size();
  }
  std::uint64_t shownFrom = std::max(lineStart, at > LineContext ? at - LineContext : 0);
  std::string before = (shownFrom > lineStart ? "..." : "") +
                       ReadAt(shownFrom, static_cast<std::size_t>(at - shownFrom));
  std::string fileRest = ReadAt(at, LineContext + 1);
  std::size_t lineFeed = fileRest.find('\n');
  if (lineFeed != std::string::npos) fileRest.resize(lineFeed + 1);
  difference.InFile = at > lineStart || !fileRest.empty();
  difference.Written = at > lineStart || !written_.empty();
  difference.FileText = before + LineText(fileRest);
  difference.WrittenText = before + LineText(written_);
  return difference;
}

void Comparison::Compare(const char* data, std::size_t size) {
  if (differsAt_ != NoDifference) {
    KeepWritten(data, size);
    return;
  }
  if (!fileBytes_) fileBytes_.reset(new char[BufferSize]);
  while (size > 0) {
    std::size_t piece = std::min(size, BufferSize);
    const char* held = fileBytes_.get();
    std::size_t got = ReadFull(fileBytes_.get(), piece);
    if (got < piece || std::memcmp(data, held, piece) != 0) {
      std::size_t same =
          static_cast<std::size_t>(std::mismatch(data, data + got, held).first - data);
      differsAt_ = compared_ + same;
      KeepWritten(data + same, size - same);
      return;
    }
    compared_ += piece;
    data += piece;
    size -= piece;
  }
}

Difference Comparison::Finish() {
  char more;
  if (differsAt_ == NoDifference && ReadFull(&more, 1) == 1) differsAt_ = compared_;
  Difference difference;
  if (differsAt_ != NoDifference) difference = Describe();
  FileHandle file = file_;
  file_ = NoFile;
  if (!CloseFileHandle(file)) Refused("close", name_);
  return difference;
}

std::unique_ptr<LineWriter> OpenForComparing(const std::string& path, const std::string& name,
                                             ScanOptions scans, LineBuffers& buffers) {
  FileHandle file = OpenPath(path, Opening::Read);
  if (file == NoFile && (errno == ENOENT || errno == ENOTDIR)) return nullptr;
  if (file == NoFile) Refused("open", name);
  std::uint64_t size = 0;
  if (!IsRegularOpenFile(file, size)) {
    CloseFileHandle(file);
    return nullptr;
  }
  return std::make_unique<LineWriter>(std::make_unique<Comparison>(file, name), name, scans,
                                      buffers.Take());
}
