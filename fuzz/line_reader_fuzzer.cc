// The line reader on arbitrary bytes: every byte but line ends, NUL bytes and
// what follows a Ctrl-Z reaches a line, and no line holds CR or LF. Each input
// is read twice, once alone and once behind a filler of "x" bytes that puts
// the read buffer's boundary somewhere inside it. Each reading is made again
// with runs of plain lines taken in between, as the main loop takes them:
// together with the lines ReadLine gives and the empty lines a run passes
// over, they must be the same lines, and a run holds only whole CR LF lines
// without its mark.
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

// The file numbers the readings use. One table serves every input, so the
// read buffers are made once, as a run makes them once for all its modules.
FileTable& Files() {
  static FileTable files;
  return files;
}

// Whether the processor lets runs be found 32 bytes at a time; a fresh
// table says so.
const bool ProcessorScansWide = FileTable().WideScan;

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
  FileTable& files = Files();
  DirectoryListings listings;
  int number = LowestFreeFileNumber(files);
  OpenForReading(files, listings, number, ScratchFile());
  std::size_t count = 0;
  std::string_view line;
  while (ReadLine(files, number, line)) {
    Check(!std::memchr(line.data(), '\r', line.size()) &&
              !std::memchr(line.data(), '\n', line.size()),
          "no line holds CR or LF");
    Check(count < expected.size(), "no more lines than the line rules give");
    Check(SameLine(line, count == 0 ? fillerSize : 0, expected[count]),
          "each line is the one the line rules give");
    ++count;
  }
  Check(count == expected.size(), "no line is lost");
  Check(!ReadLine(files, number, line), "the end stays the end");
  CloseFileNumber(files, number);
}

// The marks a run may be asked to stop at, by a byte of the input.
LineMark MarkFor(std::uint8_t byte) {
  static const LineMark kMarks[] = {LineMark::None, LineMark::Semicolon, LineMark::Directive};
  return kMarks[byte % 3];
}

bool HoldsMark(std::string_view line, LineMark mark) {
  if (mark == LineMark::Semicolon) return line.find(';') != std::string_view::npos;
  if (mark == LineMark::Directive) return line.find(";#") != std::string_view::npos;
  return false;
}

// Reads again the file CheckLines wrote, runs taken in between.
void CheckRuns(std::size_t fillerSize, const std::string& bytes, LineMark mark) {
  std::vector<std::string> expected = PlainLines(fillerSize == 0 ? bytes : "x" + bytes);
  FileTable& files = Files();
  DirectoryListings listings;
  int number = LowestFreeFileNumber(files);
  OpenForReading(files, listings, number, ScratchFile());
  std::size_t count = 0;
  auto take = [&](std::string_view line) {
    Check(count < expected.size(), "runs and lines give no more lines than the line rules");
    Check(SameLine(line, count == 0 ? fillerSize : 0, expected[count]),
          "runs and lines give the lines the line rules give");
    ++count;
  };
  for (;;) {
    std::size_t emptyLines = 0;
    std::string_view run = ReadPlainLines(files, number, mark, emptyLines);
    for (; emptyLines > 0; --emptyLines) take("");
    while (!run.empty()) {
      std::size_t end = run.find("\r\n");
      Check(end != std::string_view::npos, "a run holds whole CR LF lines");
      std::string_view line = run.substr(0, end);
      Check(!line.empty(), "a run holds no empty line");
      Check(line.find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string_view::npos,
            "a line of a run holds no CR, LF, NUL or Ctrl-Z");
      Check(!HoldsMark(line, mark), "a line of a run holds no mark");
      take(line);
      run.remove_prefix(end + 2);
    }
    std::string_view line;
    if (!ReadLine(files, number, line)) break;
    take(line);
  }
  Check(count == expected.size(), "no line is lost between runs and lines");
  CloseFileNumber(files, number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  LineMark mark = MarkFor(size == 0 ? 0 : data[size - 1]);
  // 16 or 32 bytes at a time; only 16 where the processor has no AVX2.
  Files().WideScan = ProcessorScansWide && (size == 0 || data[size - 1] % 2 == 0);
  CheckLines(0, bytes);
  CheckRuns(0, bytes, mark);
  std::size_t shift = size == 0 ? 0 : data[0] % (size < 200 ? size + 1 : 200);
  CheckLines(ReadBufferSize - shift, bytes);
  CheckRuns(ReadBufferSize - shift, bytes, mark);
  return 0;
}
