// DOS file numbers on the system's open files: the lowest free number,
// opening for reading and writing, writing a buffer out, closing.
#include <cerrno>
#include <cstring>

#include "lines/file_slot.h"
#include "lines/lines.h"
#include "os/os.h"
#include "scan/scan.h"

namespace {

// Keeps a table of reusable slots, where file number n is the slot at index n - 1 and a slot whose
// file is NoFile is free. The opening functions get a handle from the system first and then pass
// it to Claim, which resets the slot's state for its new file. Output gathers in the slot's buffer
// until Flush or FlushWith sends it on, and failures on these paths throw a Refusal.
FileSlot& Claim(FileTable& files, int number, FileHandle file, const std::string& name,
                bool writing) {
  // Number 3 in a table of one slot adds two, and slot 2 stays free.
  while (files.Slots.size() < static_cast<std::size_t>(number))
    files.Slots.push_back(std::make_unique<FileSlot>());
  FileSlot& slot = SlotOf(files, number);
  if (!slot.buffer) {
    slot.buffer.reset(new char[BufferSize + BufferSlack]);
    // Whole-block reads past the end meet zeros here at first, not uninitialised memory.
    std::memset(slot.buffer.get() + BufferSize, 0, BufferSlack);
  }
  slot.file = file;
  slot.name = name;
  slot.writing = writing;
  slot.pos = slot.end = 0;
  slot.atEnd = slot.skipLineFeed = false;
  slot.carry.clear();
  // A block remembered from the slot's previous file says nothing about the new one's bytes.
  slot.lastBlock.block = BlockFaults::None;
  slot.notPlainAt = BlockFaults::None;
  slot.offset = slot.sizeLeft = 0;
  slot.drained = false;
  slot.nulBytes = 0;
  slot.ctrlZAt = NoCtrlZ;
  slot.ctrlZStartsLine = false;
  slot.comparing = false;
  slot.differsAt = NoDifference;
  return slot;
}

}  // namespace

FileTable::FileTable() : WideScan(WideScanAvailable()) {}

FileTable::~FileTable() { CloseAllFiles(*this); }

FileSlot& SlotOf(FileTable& files, int number) {
  return *files.Slots.at(static_cast<std::size_t>(number - 1));
}

void Refused(const std::string& what, const std::string& name) {
  // The reason comes from errno, so nothing that may change it can run between the failing call
  // and this one.
  throw Refusal{"Cannot " + what + " " + name + ": " + std::strerror(errno) + "."};
}

void Put(FileSlot& slot, const char* data, std::size_t size) {
  if (slot.comparing) {
    CompareBytes(slot, data, size);
  } else if (!WriteAll(slot.file, data, size)) {
    Refused("write", slot.name);
  }
}

void Flush(FileSlot& slot) {
  Put(slot, slot.buffer.get(), slot.pos);
  slot.pos = 0;
}

void FlushWith(FileSlot& slot, std::string_view bytes) {
  if (slot.comparing) {
    // The buffered bytes come earlier in the output, so they must be compared before these.
    Flush(slot);
    CompareBytes(slot, bytes.data(), bytes.size());
    return;
  }
  if (!WriteBoth(slot.file, {slot.buffer.get(), slot.pos}, bytes)) Refused("write", slot.name);
  slot.pos = 0;
}

int LowestFreeFileNumber(const FileTable& files) {
  for (std::size_t k = 0; k < files.Slots.size(); ++k) {
    // With 1 and 3 open this gives 2; with 1 to 3 open the result is 4, a slot Claim then adds.
    if (files.Slots[k]->file == NoFile) return static_cast<int>(k + 1);
  }
  return static_cast<int>(files.Slots.size() + 1);
}

bool OpenForReading(FileTable& files, int number, const std::string& path,
                    const std::string& name) {
  FileHandle file = OpenPath(path, Opening::Read);
  // Gone since the directory was listed: another program removed it.
  if (file == NoFile && errno == ENOENT) return false;
  if (file == NoFile) Refused("open", name);
  std::uint64_t size = 0;
  if (!IsRegularOpenFile(file, size)) {
    CloseFileHandle(file);
    // Set after the close, which could itself change errno.
    errno = EINVAL;
    Refused("open", name);
  }
  // Claim zeroes sizeLeft, so the size goes in afterwards.
  Claim(files, number, file, name, false).sizeLeft = size;
  return true;
}

void OpenOutputForWriting(FileTable& files, int number, const std::string& path,
                          const std::string& name) {
  FileHandle file = OpenPath(path, Opening::Empty);
  // A FIFO is opened without waiting for a reader, so that a run in a
  // script never hangs; the system's own words for that would mislead.
  if (file == NoFile && errno == ENXIO)
    throw Refusal{"Cannot create " + name + ": no program is reading this FIFO."};
  if (file == NoFile) Refused("create", name);
  Claim(files, number, file, name, true);
}

void ClaimForWriting(FileTable& files, int number, FileHandle file, const std::string& name) {
  Claim(files, number, file, name, true);
}

void CloseFileNumber(FileTable& files, int number) {
  FileSlot& slot = SlotOf(files, number);
  if (slot.writing) Flush(slot);
  FileHandle file = slot.file;
  // Freed before the close is checked, so a Refusal from it can't lead CloseAllFiles to close the
  // handle again.
  slot.file = NoFile;
  if (!CloseFileHandle(file)) Refused("close", slot.name);
}

void CloseAllFiles(FileTable& files) {
  for (auto& slot : files.Slots) {
    if (slot->file == NoFile) continue;
    // Results are ignored here: the destructor calls this, and an exception leaving it would end
    // the program.
    if (slot->writing && !slot->comparing) WriteAll(slot->file, slot->buffer.get(), slot->pos);
    CloseFileHandle(slot->file);
    slot->file = NoFile;
  }
}
