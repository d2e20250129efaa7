// The command tail rebuilt from split arguments, and the console.
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/system_calls.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void WriteWhole(FileHandle stream, const std::string& text) {
  // A console that refuses output has nobody reading it.
  std::string line = text + "\r\n";
  WriteAll(stream, line.data(), line.size());
}

}  // namespace

std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (k > 0) tail += ' ';
    bool needsQuotes =
        argument.find(' ') != std::string::npos && argument.find('"') == std::string::npos;
    if (!needsQuotes) {
      tail += argument;
    } else if (argument[0] == '-' && IsAsciiLetter(argument[1])) {
      // -omy out.s becomes -o"my out.s": the option letter stays outside.
      tail += argument.substr(0, 2) + '"' + argument.substr(2) + '"';
    } else {
      tail += '"' + argument + '"';
    }
  }
  return tail;
}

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
