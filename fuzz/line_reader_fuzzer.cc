// The line reader on arbitrary bytes: every byte but line ends, NUL bytes and
// what follows a Ctrl-Z reaches a line, and no line holds CR or LF. Each input
// is read twice, once alone and once behind a filler of "x" bytes that puts
// the read buffer's boundary somewhere inside it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/platform.h"

namespace {

// The reader's buffer size; only where its boundary falls depends on it.
constexpr std::size_t ReadBufferSize = 256 * 1024;

std::string Scratch;

void RemoveScratch() { RemoveTree(Scratch); }

const std::string& ScratchFile() {
  static const std::string path = [] {
    Scratch = MakeScratchDirectory("fuzz-lines");
    std::atexit(RemoveScratch);
    return Scratch + "/in.txt";
  }();
  return path;
}

// The "x" bytes in front of an input. Big strings and byte loops are kept
// out of the way: each costs the sanitizers and the coverage dearly.
const std::string Filler(ReadBufferSize, 'x');

// The file holds fillerSize "x" bytes and then bytes.
void WriteInput(std::size_t fillerSize, const std::string& bytes) {
  int fd = open(ScratchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "the input file can be made");
  Check(write(fd, Filler.data(), fillerSize) == ssize_t(fillerSize) &&
            write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()),
        "the input file can be written");
  close(fd);
}

// The filler has no line end, so it only lengthens the first line.
bool SameLine(std::string_view line, std::size_t fillerSize, const std::string& expected) {
  if (fillerSize == 0) return line == expected;
  return line.size() == fillerSize + expected.size() - 1 &&
         line.substr(0, fillerSize) == std::string_view(Filler).substr(0, fillerSize) &&
         line.substr(fillerSize) == std::string_view(expected).substr(1);
}

void CheckLines(std::size_t fillerSize, const std::string& bytes) {
  WriteInput(fillerSize, bytes);
  std::vector<std::string> expected = PlainLines(fillerSize == 0 ? bytes : "x" + bytes);
  int number = LowestFreeFileNumber();
  OpenForReading(number, ScratchFile());
  std::size_t count = 0;
  std::string_view line;
  while (ReadLine(number, line)) {
    Check(!std::memchr(line.data(), '\r', line.size()) &&
              !std::memchr(line.data(), '\n', line.size()),
          "no line holds CR or LF");
    Check(count < expected.size(), "no more lines than the line rules give");
    Check(SameLine(line, count == 0 ? fillerSize : 0, expected[count]),
          "each line is the one the line rules give");
    ++count;
  }
  Check(count == expected.size(), "no line is lost");
  Check(!ReadLine(number, line), "the end stays the end");
  CloseFileNumber(number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckLines(0, bytes);
  std::size_t shift = size == 0 ? 0 : data[0] % (size < 200 ? size + 1 : 200);
  CheckLines(ReadBufferSize - shift, bytes);
  return 0;
}
