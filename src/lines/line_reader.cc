// The line reader: whole lines by the line rules, and whole runs of plain
// lines at once, from a file number's buffer.
#include <algorithm>

#include "lines/file_slot.h"
#include "lines/lines.h"
#include "os/os.h"
#include "scan/scan.h"

namespace {

// Loads more bytes; false at the end of the file. A read that comes back short
// once the size the file had at its open is all read has met the end, so the
// read that would only say so is saved.
bool Fill(FileSlot& slot) {
  if (slot.drained) return false;
  std::int64_t got = ReadSomeAt(slot.file, slot.buffer.get(), BufferSize, slot.offset);
  if (got < 0) Refused("read", slot.name);
  std::size_t size = static_cast<std::size_t>(got);
  slot.offset += size;
  slot.lastBlock.block = BlockFaults::None;
  slot.notPlainAt = BlockFaults::None;
  slot.pos = 0;
  slot.end = size;
  slot.drained = size < BufferSize && size >= slot.sizeLeft;
  slot.sizeLeft -= std::min<std::uint64_t>(slot.sizeLeft, size);
  return got > 0;
}

// Notes the Ctrl-Z at buffer index at as the end of the file.
void MeetCtrlZ(FileSlot& slot, std::size_t at, bool startsLine) {
  slot.atEnd = true;
  slot.ctrlZAt = slot.offset - slot.end + at;
  slot.ctrlZStartsLine = startsLine;
}

// Skips the NULs and the line feed of a CR LF before a line; false when the
// file has no further line.
bool FindLineStart(FileSlot& slot) {
  for (;;) {
    if (slot.pos == slot.end && !Fill(slot)) return false;
    char c = slot.buffer[slot.pos];
    if (c == '\0') {
      ++slot.pos;
      ++slot.nulBytes;
    } else if (c == '\n' && slot.skipLineFeed) {
      ++slot.pos;
      slot.skipLineFeed = false;
    } else {
      slot.skipLineFeed = false;
      if (c == CtrlZ) MeetCtrlZ(slot, slot.pos, true);
      return c != CtrlZ;
    }
  }
}

}  // namespace

bool ReadLine(FileTable& files, int number, std::string_view& line) {
  FileSlot& slot = SlotOf(files, number);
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
      ++slot.nulBytes;
      continue;
    }
    if (c == CtrlZ) MeetCtrlZ(slot, stop, false);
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

PlainRun ReadPlainLines(FileTable& files, int number, LineMark mark, bool keepEmptyLines) {
  PlainRun run;
  FileSlot& slot = SlotOf(files, number);
  if (slot.atEnd) return run;
  const char* data = slot.buffer.get();
  if (slot.skipLineFeed) {
    // The line feed of the CR that ended the last line; NULs in front of it
    // are ReadLine's business.
    if (slot.pos == slot.end || data[slot.pos] == '\0') return run;
    if (data[slot.pos] == '\n') ++slot.pos;
    slot.skipLineFeed = false;
  }
  std::size_t start = slot.pos;
  for (;; ++run.EmptyLines) {
    if (slot.end - start >= 2 && data[start] == '\r' && data[start + 1] == '\n') {
      start += 2;
    } else if (start < slot.end && data[start] == '\n') {
      start += 1;
    } else {
      break;
    }
  }
  // The line the last run stopped in front of starts no run either.
  if (start == slot.notPlainAt && mark == slot.notPlainMark) {
    slot.pos = start;
    run.Lines = {data + start, 0};
    return run;
  }
  if (keepEmptyLines && !slot.emptyLines) slot.emptyLines.reset(new std::uint32_t[EmptyLineRoom]);
  RunEnd runEnd = FindPlainRunEnd(data, start, slot.end, mark, files.WideScan, slot.lastBlock,
                                  keepEmptyLines ? slot.emptyLines.get() : nullptr);
  slot.pos = runEnd.end;
  run.Lines = {data + start, slot.pos - start};
  run.LineFeedEnds = runEnd.lineFeedEnds;
  run.OnlyLineFeedEnds = runEnd.onlyLineFeedEnds;
  run.EmptyInside = slot.emptyLines.get();
  run.EmptyInsideCount = runEnd.emptyLines;
  slot.notPlainAt = runEnd.beforeFault ? runEnd.end : BlockFaults::None;
  slot.notPlainMark = mark;
  return run;
}

std::uint64_t DroppedNulBytes(FileTable& files, int number) { return SlotOf(files, number).nulBytes; }

std::uint64_t BytesAfterCtrlZ(FileTable& files, int number) {
  FileSlot& slot = SlotOf(files, number);
  if (slot.ctrlZAt == NoCtrlZ) return 0;
  // A file padded out with more Ctrl-Z bytes, as DOS editors did, loses
  // nothing; anything else after the first one is never read.
  std::uint64_t offset = slot.ctrlZAt + 1;
  bool lost = false;
  char block[4096];
  for (;;) {
    std::int64_t got = ReadSomeAt(slot.file, block, sizeof block, offset);
    if (got < 0) Refused("read", slot.name);
    if (got == 0) break;
    lost = lost || std::any_of(block, block + got, [](char c) { return c != CtrlZ; });
    offset += static_cast<std::uint64_t>(got);
  }
  return lost ? offset - slot.ctrlZAt - 1 : 0;
}

bool CtrlZStartsLine(FileTable& files, int number) {
  return SlotOf(files, number).ctrlZStartsLine;
}
