// DOS file numbers on Linux descriptors: the lowest free number, opening
// for reading and writing, writing a buffer out, closing.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_slot.h"
#include "platform/platform.h"

namespace {

// Makes number stand for the open descriptor fd, which the slot owns until CloseFileNumber or
// CloseAllFiles closes it. The table grows until number has a slot, and all that an earlier file
// left in the slot's fields is reset, since slots are used again.
FileSlot& Claim(FileTable& files, int number, int fd, const std::string& name, bool writing) {
  while (files.Slots.size() < static_cast<std::size_t>(number))
    files.Slots.push_back(std::make_unique<FileSlot>());
  FileSlot& slot = SlotOf(files, number);
  // The buffer outlives the file and serves the next one given this number. Its slack is zeroed
  // only here, not at each opening.
  if (!slot.buffer) {
    slot.buffer.reset(new char[BufferSize + BufferSlack]);
    std::memset(slot.buffer.get() + BufferSize, 0, BufferSlack);
  }
  slot.fd = fd;
  slot.name = name;
  slot.writing = writing;
  slot.pos = slot.end = 0;
  slot.atEnd = slot.skipLineFeed = false;
  slot.carry.clear();
  slot.lastBlock.block = BlockFaults::None;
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

// Numbers count from 1 and Slots from 0. A number with no slot, 0 included, makes at() throw
// std::out_of_range.
FileSlot& SlotOf(FileTable& files, int number) {
  return *files.Slots.at(static_cast<std::size_t>(number - 1));
}

// Reads errno, so it must be called before anything else can change it.
void Refused(const std::string& what, const std::string& name) {
  throw Refusal{"Cannot " + what + " " + name + ": " + std::strerror(errno) + "."};
}

// A write may take only part: of 10 bytes with 4 taken, the next call gets the 6 from data + 4. On
// false, errno still holds the reason.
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

void Put(FileSlot& slot, const char* data, std::size_t size) {
  if (slot.comparing) {
    CompareBytes(slot, data, size);
  } else if (!WriteAll(slot.fd, data, size)) {
    Refused("write", slot.name);
  }
}

// When Put throws, pos keeps its value and the bytes still count as waiting.
void Flush(FileSlot& slot) {
  Put(slot, slot.buffer.get(), slot.pos);
  slot.pos = 0;
}

// Sends the buffer and then bytes with one system call where it can, without first copying bytes
// into the buffer.
void FlushWith(FileSlot& slot, std::string_view bytes) {
  if (slot.comparing) {
    Flush(slot);
    CompareBytes(slot, bytes.data(), bytes.size());
    return;
  }
  iovec pieces[2] = {{slot.buffer.get(), slot.pos},
                     {const_cast<char*>(bytes.data()), bytes.size()}};
  iovec* next = pieces;
  iovec* end = pieces + 2;
  while (next != end) {
    ssize_t done = writev(slot.fd, next, static_cast<int>(end - next));
    if (done < 0) {
      if (errno == EINTR) continue;
      Refused("write", slot.name);
    }
    // A short write leaves the rest of the pieces to the next call.
    for (std::size_t left = static_cast<std::size_t>(done); next != end; ++next) {
      // With pieces of 100 and 50 bytes and 120 written, the first is passed over and the second
      // goes on from byte 20 with 30 left. A piece written exactly to its end, or an empty one, is
      // passed over too.
      if (left < next->iov_len) {
        next->iov_base = static_cast<char*>(next->iov_base) + left;
        next->iov_len -= left;
        break;
      }
      left -= next->iov_len;
    }
  }
  slot.pos = 0;
}

// Reserves nothing: the number stays free until Claim stores a descriptor in its slot.
int LowestFreeFileNumber(const FileTable& files) {
  for (std::size_t k = 0; k < files.Slots.size(); ++k) {
    if (files.Slots[k]->fd < 0) return static_cast<int>(k + 1);
  }
  return static_cast<int>(files.Slots.size() + 1);
}

bool OpenForReading(FileTable& files, DirectoryListings& listings, int number,
                    const std::string& name) {
  int fd = OpenName(listings, name, O_RDONLY);
  // Gone since the directory was listed: another program removed it.
  if (fd < 0 && errno == ENOENT) return false;
  if (fd < 0) Refused("open", name);
  struct stat info;
  // Asks about the open descriptor rather than the name, so the answer is about the very file that
  // will be read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    // Set after close, which may change errno; the message then gives this reason.
    errno = EINVAL;
    Refused("open", name);
  }
  // Claim zeroes sizeLeft, so the size is stored after it.
  Claim(files, number, fd, name, false).sizeLeft = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void OpenOutputForWriting(FileTable& files, DirectoryListings& listings, int number,
                          const std::string& path, const std::string& name) {
  int fd = OpenWithoutBlocking(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) Refused("create", name);
  NoteFileMade(listings, path);
  Claim(files, number, fd, name, true);
}

void ClaimForWriting(FileTable& files, int number, int fd, const std::string& name) {
  Claim(files, number, fd, name, true);
}

void CloseFileNumber(FileTable& files, int number) {
  FileSlot& slot = SlotOf(files, number);
  if (slot.writing) Flush(slot);
  int fd = slot.fd;
  // Marked free before the result of close is looked at, so a failed close still frees the number
  // and CloseAllFiles does not close the descriptor again.
  slot.fd = -1;
  if (close(fd) != 0) Refused("close", slot.name);
}

// The destructor runs this, so failures to write or close are passed over instead of thrown. A
// second call finds each fd at -1 and does nothing.
void CloseAllFiles(FileTable& files) {
  for (auto& slot : files.Slots) {
    if (slot->fd < 0) continue;
    if (slot->writing && !slot->comparing) WriteAll(slot->fd, slot->buffer.get(), slot->pos);
    close(slot->fd);
    slot->fd = -1;
  }
}
