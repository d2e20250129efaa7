// Inside the platform layer: what a file number holds, shared by the table
// of numbers, the line reader and the line writer.
#ifndef BRINDLE_PLATFORM_FILE_SLOT_H_
#define BRINDLE_PLATFORM_FILE_SLOT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lines/lines.h"
#include "os/os.h"
#include "scan/scan.h"

constexpr std::size_t BufferSize = 256 * 1024;

// Room after a buffer's BufferSize bytes: the copies of a run read whole
// blocks past its end, and only judge their own bytes; they write whole
// blocks too, up to 63 bytes past what they copy.
constexpr std::size_t BufferSlack = 128;

// FileSlot::ctrlZAt while no Ctrl-Z has been met.
constexpr std::uint64_t NoCtrlZ = ~std::uint64_t{0};

// FileSlot::differsAt while every byte compared so far was the same.
constexpr std::uint64_t NoDifference = ~std::uint64_t{0};

// One file number's open file and buffer. The buffer is kept for the whole
// run, so opening the next module costs no allocation.
struct FileSlot {
  FileHandle file = NoFile;
  std::string name;  // for messages
  bool writing = false;
  bool comparing = false;  // writing: the bytes are compared with the file's, never written
  std::unique_ptr<char[]> buffer;
  std::size_t pos = 0;         // reading: next byte; writing: bytes held
  std::size_t end = 0;         // reading: bytes held
  bool atEnd = false;          // reading: end of file or Ctrl-Z met
  bool skipLineFeed = false;   // reading: the last line ended at a CR
  std::string carry;           // reading: a line that spans reads or held NUL bytes;
                               // comparing: the written bytes from the first difference on
  BlockFaults lastBlock;       // reading: the block looked at last, kept for the next run
  std::size_t notPlainAt = BlockFaults::None;   // reading: a line start where the last run
  LineMark notPlainMark = LineMark::None;       // stopped at a fault, with this mark
  std::unique_ptr<std::uint32_t[]> emptyLines;  // reading: where the empty lines inside the
                                                // last run start (EmptyLineRoom of them)
  std::uint64_t offset = 0;    // reading: where the next read starts; comparing: bytes compared
  std::uint64_t sizeLeft = 0;  // reading: bytes the file held at its open, less those read
  bool drained = false;        // reading: a short read met the end of the file
  std::uint64_t nulBytes = 0;  // reading: NUL bytes dropped so far
  std::uint64_t ctrlZAt = NoCtrlZ;  // reading: where the Ctrl-Z that ended the file stands
  bool ctrlZStartsLine = false;     // reading: no text of its line stands before it
  std::uint64_t differsAt = NoDifference;  // comparing: the first byte that differs
  std::unique_ptr<char[]> fileBytes;       // comparing: room for the file's bytes
};

// The slot of an open number.
FileSlot& SlotOf(FileTable& files, int number);

// Writes bytes to the slot's file, or compares them with the file's next
// bytes when the slot compares.
void Put(FileSlot& slot, const char* data, std::size_t size);

// Compares bytes with the compared file's next bytes (compared_output.cc).
void CompareBytes(FileSlot& slot, const char* data, std::size_t size);

// Writes out what the slot's buffer holds.
void Flush(FileSlot& slot);

// Writes out what the slot's buffer holds and then bytes, in one call where
// the system takes them whole.
void FlushWith(FileSlot& slot, std::string_view bytes);

// Ends the run for a refusal: what was tried on which file, and errno's reason.
[[noreturn]] void Refused(const std::string& what, const std::string& name);

// Takes file, opened for writing, as number.
void ClaimForWriting(FileTable& files, int number, FileHandle file, const std::string& name);

#endif  // BRINDLE_PLATFORM_FILE_SLOT_H_
