// The console: standard input, output and error.
#include "os/console.h"

#include <cerrno>
#include <cstring>

#include "os/os.h"

namespace {

void WriteWhole(FileHandle stream, const std::string& text) {
  // A console that refuses output has nobody reading it.
  std::string line = text + "\r\n";
  WriteAll(stream, line.data(), line.size());
}

}  // namespace

void PrintLine(const std::string& text) { WriteWhole(StandardOutput(), text); }

void PrintErrorLine(const std::string& text) { WriteWhole(StandardError(), text); }

// A console that refuses output has nobody reading it.
void PrintErrorLines(std::string_view lines) {
  WriteAll(StandardError(), lines.data(), lines.size());
}

std::string ReadStandardInput() {
  std::string text;
  char block[65536];
  for (;;) {
    std::int64_t got = ReadSome(StandardInput(), block, sizeof block);
    if (got < 0)
      throw Refusal{std::string("Cannot read standard input: ") + std::strerror(errno) + "."};
    if (got == 0) return text;
    text.append(block, static_cast<std::size_t>(got));
  }
}

// Text that cannot be written would be lost without a word, so a refusal
// ends the run.
void WriteStandardOutput(std::string_view text) {
  if (!WriteAll(StandardOutput(), text.data(), text.size()))
    throw Refusal{std::string("Cannot write standard output: ") + std::strerror(errno) + "."};
}
