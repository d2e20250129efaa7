// Inside lines/: the size of a buffer, and the comparison a writer hands
// its bytes to for --map.
#ifndef BRINDLE_LINES_LINES_INSIDE_H_
#define BRINDLE_LINES_LINES_INSIDE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lines/lines.h"
#include "os/os.h"

constexpr std::size_t BufferSize = 256 * 1024;

// Room after a buffer's BufferSize bytes: the copies of a run read whole
// blocks past its end, and only judge their own bytes; they write whole
// blocks too, up to 63 bytes past what they copy.
constexpr std::size_t BufferSlack = 128;

// LineReader's ctrlZAt_ while no Ctrl-Z has been met.
constexpr std::uint64_t NoCtrlZ = ~std::uint64_t{0};

// An existing file compared with the bytes written, which it never takes.
class Comparison {
 public:
  // Compares with file, a regular file opened for reading; a refusal names
  // it as name.
  Comparison(FileHandle file, std::string name);
  ~Comparison();  // closes the file if it is still open
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;

  // Compares bytes with the file's next bytes.
  void Compare(const char* data, std::size_t size);

  // Closes the file after the bytes compared so far; where they first differ.
  Difference Finish();

 private:
  std::size_t ReadFull(char* to, std::size_t size);
  std::string ReadAt(std::uint64_t offset, std::size_t size);
  void KeepWritten(const char* data, std::size_t size);
  Difference Describe();

  // differsAt_ while every byte compared so far was the same.
  static constexpr std::uint64_t NoDifference = ~std::uint64_t{0};

  FileHandle file_;
  std::string name_;                        // for messages
  std::uint64_t compared_ = 0;              // bytes compared
  std::uint64_t differsAt_ = NoDifference;  // the first byte that differs
  std::string written_;                     // the written bytes from the first difference on
  std::unique_ptr<char[]> fileBytes_;       // room for the file's bytes
};

#endif  // BRINDLE_LINES_LINES_INSIDE_H_
