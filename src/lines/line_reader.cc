// The line reader: whole lines by the line rules, and whole runs of plain
// lines at once, from the reader's buffer.
#include <algorithm>
#include <cerrno>
#include <utility>

#include "lines/lines.h"
#include "lines/lines_inside.h"
#include "os/os.h"
#include "scan/scan.h"

LineReader::LineReader(LineBuffer buffer) : buffer_(std::move(buffer)) {}

LineReader::~LineReader() {
  if (file_ != NoFile) CloseFileHandle(file_);
}

void LineReader::Start(FileHandle file, const std::string& name, std::uint64_t size,
                       ScanOptions scans) {
  file_ = file;
  name_ = name;
  scans_ = scans;
  pos_ = end_ = 0;
  atEnd_ = skipLineFeed_ = false;
  lastBlock_.block = BlockFaults::None;
  notPlainAt_ = BlockFaults::None;
  offset_ = 0;
  sizeLeft_ = size;
  drained_ = false;
  nulBytes_ = 0;
  ctrlZAt_ = NoCtrlZ;
  ctrlZStartsLine_ = false;
}

void LineReader::Close() {
  FileHandle file = file_;
  file_ = NoFile;
  if (!CloseFileHandle(file)) Refused("close", name_);
}

// The reader is kept before its file is closed, so that a refusal of the
// close loses it no more than the file.
void CloseReader(std::unique_ptr<LineReader> reader, LineBuffers& buffers) {
  LineReader& closing = *reader;
  buffers.KeepReader(std::move(reader));
  closing.Close();
}

std::unique_ptr<LineReader> OpenForReading(const std::string& path, const std::string& name,
                                           ScanOptions scans, LineBuffers& buffers) {
  FileHandle file = OpenPath(path, Opening::Read);
  // Gone since the directory was listed: another program removed it.
  if (file == NoFile && errno == ENOENT) return nullptr;
  if (file == NoFile) Refused("open", name);
  std::uint64_t size = 0;
  if (!IsRegularOpenFile(file, size)) {
    CloseFileHandle(file);
    errno = EINVAL;
    Refused("open", name);
  }
  std::unique_ptr<LineReader> reader = buffers.TakeReader();
  reader->Start(file, name, size, scans);
  return reader;
}

// Loads more bytes; false at the end of the file. A read that comes back short
// once the size the file had at its open is all read has met the end, so the
// read that would only say so is saved.
bool LineReader::Fill() {
  if (drained_) return false;
  std::int64_t got = ReadSomeAt(file_, buffer_.bytes.get(), BufferSize, offset_);
  if (got < 0) Refused("read", name_);
  std::size_t size = static_cast<std::size_t>(got);
  offset_ += size;
  lastBlock_.block = BlockFaults::None;
  notPlainAt_ = BlockFaults::None;
  pos_ = 0;
  end_ = size;
  drained_ = size < BufferSize && size >= sizeLeft_;
  sizeLeft_ -= std::min<std::uint64_t>(sizeLeft_, size);
  return got > 0;
}

// Notes the Ctrl-Z at buffer index at as the end of the file.
void LineReader::MeetCtrlZ(std::size_t at, bool startsLine) {
  atEnd_ = true;
  ctrlZAt_ = offset_ - end_ + at;
  ctrlZStartsLine_ = startsLine;
}

// Skips the NULs and the line feed of a CR LF before a line; false when the
// file has no further line.
bool LineReader::FindLineStart() {
  for (;;) {
    if (pos_ == end_ && !Fill()) return false;
    char c = buffer_.bytes[pos_];
    if (c == '\0') {
      ++pos_;
      ++nulBytes_;
    } else if (c == '\n' && skipLineFeed_) {
      ++pos_;
      skipLineFeed_ = false;
    } else {
      skipLineFeed_ = false;
      if (c == CtrlZ) MeetCtrlZ(pos_, true);
      return c != CtrlZ;
    }
  }
}

bool LineReader::ReadLine(std::string_view& line) {
  if (atEnd_ || !FindLineStart()) {
    atEnd_ = true;
    return false;
  }
  std::string& carry = carry_;
  carry.clear();
  bool carried = false;
  for (;;) {
    const char* data = buffer_.bytes.get();
    std::size_t stop = static_cast<std::size_t>(FindSpecial(data + pos_, data + end_) - data);
    std::string_view piece(data + pos_, stop - pos_);
    if (stop == end_) {
      carry.append(piece);
      carried = true;
      if (!Fill()) {
        atEnd_ = true;
        break;
      }
      continue;
    }
    char c = data[stop];
    pos_ = stop + 1;
    if (c == '\0') {
      carry.append(piece);
      carried = true;
      ++nulBytes_;
      continue;
    }
    if (c == CtrlZ) MeetCtrlZ(stop, false);
    if (c == '\r') skipLineFeed_ = true;
    if (!carried) {
      line = piece;
      return true;
    }
    carry.append(piece);
    break;
  }
  line = carry;
  return true;
}

PlainRun LineReader::ReadPlainLines(LineMark mark, bool keepEmptyLines) {
  PlainRun run;
  if (atEnd_) return run;
  const char* data = buffer_.bytes.get();
  if (skipLineFeed_) {
    // The line feed of the CR that ended the last line; NULs in front of it
    // are ReadLine's business.
    if (pos_ == end_ || data[pos_] == '\0') return run;
    if (data[pos_] == '\n') ++pos_;
    skipLineFeed_ = false;
  }
  std::size_t start = pos_;
  for (;; ++run.EmptyLines) {
    if (end_ - start >= 2 && data[start] == '\r' && data[start + 1] == '\n') {
      start += 2;
    } else if (start < end_ && data[start] == '\n') {
      start += 1;
    } else {
      break;
    }
  }
  // The line the last run stopped in front of starts no run either.
  if (start == notPlainAt_ && mark == notPlainMark_) {
    pos_ = start;
    run.Lines = {data + start, 0};
    return run;
  }
  std::unique_ptr<std::uint32_t[]>& emptyLines = buffer_.emptyLines;
  if (keepEmptyLines && !emptyLines) emptyLines.reset(new std::uint32_t[EmptyLineRoom]);
  RunEnd runEnd = FindPlainRunEnd(data, start, end_, mark, scans_.wide, lastBlock_,
                                  keepEmptyLines ? emptyLines.get() : nullptr);
  pos_ = runEnd.end;
  run.Lines = {data + start, pos_ - start};
  run.LineFeedEnds = runEnd.lineFeedEnds;
  run.OnlyLineFeedEnds = runEnd.onlyLineFeedEnds;
  run.EmptyInside = emptyLines.get();
  run.EmptyInsideCount = runEnd.emptyLines;
  notPlainAt_ = runEnd.beforeFault ? runEnd.end : BlockFaults::None;
  notPlainMark_ = mark;
  return run;
}

std::uint64_t LineReader::BytesAfterCtrlZ() {
  if (ctrlZAt_ == NoCtrlZ) return 0;
  // A file padded out with more Ctrl-Z bytes, as DOS editors did, loses
  // nothing; anything else after the first one is never read.
  std::uint64_t offset = ctrlZAt_ + 1;
  bool lost = false;
  char block[4096];
  for (;;) {
    std::int64_t got = ReadSomeAt(file_, block, sizeof block, offset);
    if (got < 0) Refused("read", name_);
    if (got == 0) break;
    lost = lost || std::any_of(block, block + got, [](char c) { return c != CtrlZ; });
    offset += static_cast<std::uint64_t>(got);
  }
  return lost ? offset - ctrlZAt_ - 1 : 0;
}
