// An existing output compared with what a run would write to it: --map
// checks that the file the assembler read is this merge.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lines/file_slot.h"
#include "lines/lines.h"
#include "os/os.h"
#include "scan/scan.h"

namespace {

// Reads up to size bytes at the file's position; fewer only at its end.
std::size_t ReadFull(FileSlot& slot, char* to, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::int64_t done = ReadSome(slot.file, to + got, size - got);
    if (done < 0) Refused("read", slot.name);
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return got;
}

// The same for bytes at offset, leaving the position as it is.
std::string ReadAt(FileSlot& slot, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    std::int64_t done = ReadSomeAt(slot.file, bytes.data() + got, size - got, offset + got);
    if (done < 0) Refused("read", slot.name);
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  bytes.resize(got);
  return bytes;
}

// Keeps the written bytes from the first difference to the end of its line,
// or LineContext bytes of it, for the difference to be shown.
void KeepWritten(FileSlot& slot, const char* data, std::size_t size) {
  std::string& kept = slot.carry;
  if ((!kept.empty() && kept.back() == '\n') || kept.size() > LineContext) return;
  std::size_t room = std::min(size, LineContext + 1 - kept.size());
  const char* lineFeed = static_cast<const char*>(std::memchr(data, '\n', room));
  kept.append(data, lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - data) + 1 : room);
}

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

// The line of the first difference, read back from the file, whose bytes
// before it are also the written ones.
Difference Describe(FileSlot& slot) {
  const std::uint64_t at = slot.differsAt;
  Difference difference;
  difference.Found = true;
  difference.Line = 1;
  std::uint64_t lineStart = 0;
  for (std::uint64_t offset = 0; offset < at;) {
    std::string piece = ReadAt(
        slot, offset, static_cast<std::size_t>(std::min<std::uint64_t>(at - offset, BufferSize)));
    if (piece.empty()) break;
    difference.Line += CountLineFeeds(piece);
    std::size_t last = piece.rfind('\n');
    if (last != std::string::npos) lineStart = offset + last + 1;
    offset += piece.size();
  }
  std::uint64_t shownFrom = std::max(lineStart, at > LineContext ? at - LineContext : 0);
  std::string before = (shownFrom > lineStart ? "..." : "") +
                       ReadAt(slot, shownFrom, static_cast<std::size_t>(at - shownFrom));
  std::string fileRest = ReadAt(slot, at, LineContext + 1);
  std::size_t lineFeed = fileRest.find('\n');
  if (lineFeed != std::string::npos) fileRest.resize(lineFeed + 1);
  difference.InFile = at > lineStart || !fileRest.empty();
  difference.Written = at > lineStart || !slot.carry.empty();
  difference.FileText = before + LineText(fileRest);
  difference.WrittenText = before + LineText(slot.carry);
  return difference;
}

}  // namespace

bool OpenForComparing(FileTable& files, int number, const std::string& path,
                      const std::string& name) {
  FileHandle file = OpenPath(path, Opening::Read);
  if (file == NoFile && (errno == ENOENT || errno == ENOTDIR)) return false;
  if (file == NoFile) Refused("open", name);
  std::uint64_t size = 0;
  if (!IsRegularOpenFile(file, size)) {
    CloseFileHandle(file);
    return false;
  }
  ClaimForWriting(files, number, file, name);
  SlotOf(files, number).comparing = true;
  return true;
}

void CompareBytes(FileSlot& slot, const char* data, std::size_t size) {
  if (slot.differsAt != NoDifference) {
    KeepWritten(slot, data, size);
    return;
  }
  if (!slot.fileBytes) slot.fileBytes.reset(new char[BufferSize]);
  while (size > 0) {
    std::size_t piece = std::min(size, BufferSize);
    const char* held = slot.fileBytes.get();
    std::size_t got = ReadFull(slot, slot.fileBytes.get(), piece);
    if (got < piece || std::memcmp(data, held, piece) != 0) {
      std::size_t same =
          static_cast<std::size_t>(std::mismatch(data, data + got, held).first - data);
      slot.differsAt = slot.offset + same;
      KeepWritten(slot, data + same, size - same);
      return;
    }
    slot.offset += piece;
    data += piece;
    size -= piece;
  }
}

Difference FinishComparing(FileTable& files, int number) {
  FileSlot& slot = SlotOf(files, number);
  Flush(slot);
  char more;
  if (slot.differsAt == NoDifference && ReadFull(slot, &more, 1) == 1) slot.differsAt = slot.offset;
  Difference difference;
  if (slot.differsAt != NoDifference) difference = Describe(slot);
  CloseFileNumber(files, number);
  return difference;
}
