// The command tail rebuilt from split arguments, the clock and the console.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// False, with errno set, when the stream refuses the bytes.
bool WriteBytes(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

void WriteWhole(int fd, const std::string& text) {
  // A console that refuses output has nobody reading it.
  std::string line = text + "\r\n";
  WriteBytes(fd, line.data(), line.size());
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

std::int32_t HundredthsSinceMidnight() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  long hundredths = seconds * 100 + (now.tv_nsec + 5000000L) / 10000000L;
  return static_cast<std::int32_t>(hundredths > 8639999 ? 8639999 : hundredths);
}

void PrintLine(const std::string& text) { WriteWhole(STDOUT_FILENO, text); }

void PrintErrorLine(const std::string& text) { WriteWhole(STDERR_FILENO, text); }

// A console that refuses output has nobody reading it.
void PrintErrorLines(std::string_view lines) {
  WriteBytes(STDERR_FILENO, lines.data(), lines.size());
}

std::string ReadStandardInput() {
  std::string text;
  char block[65536];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Refusal{std::string("Cannot read standard input: ") + strerror(errno) + "."};
    if (got == 0) return text;
    text.append(block, static_cast<std::size_t>(got));
  }
}

// Text that cannot be written would be lost without a word, so a refusal
// ends the run.
void WriteStandardOutput(std::string_view text) {
  if (!WriteBytes(STDOUT_FILENO, text.data(), text.size()))
    throw Refusal{std::string("Cannot write standard output: ") + strerror(errno) + "."};
}
