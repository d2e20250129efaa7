// Property checks, the plain line splitter and scratch directories.
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// Present only in a build with the sanitizers.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeptStderr();
  return 0;
}

int KeptStderr() {
  // The static is set once, on the first call, so that call must come before fd 2 is redirected;
  // later calls return the same descriptor.
  static const int kept = [] {
    // The lowest number allowed is 3, so the copy can't land on 0, 1 or 2, which a target may take
    // over.
    int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return int{STDERR_FILENO};
    // The weak symbol is null in a build without the sanitizers.
    if (__sanitizer_set_report_fd != nullptr)
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    return fd;
  }();
  return kept;
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::string line = std::string("property broken: ") + what + "\n";
  ssize_t written = write(KeptStderr(), line.data(), line.size());
  (void)written;
  std::abort();
}

std::vector<std::string> PlainLines(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    // NUL bytes go before line ends are looked for, so CR NUL LF is one line end: "a\r\0\nb" gives
    // "a" and "b".
    if (c == '\x1A') break;
    if (c != '\0') text += c;
  }
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    lines.push_back(line);
    line.clear();
  }
  // Only an unfinished last line is added here: "a\nb" gives two lines, "a\n" just one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string MakeScratchDirectory(const char* label) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/brindle-" + label + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  Check(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
  return pattern;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  // lstat doesn't follow links, so a link to a directory is unlinked and its target left alone.
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // Must precede the listing: without these permissions the entries can be neither read nor
    // removed.
    chmod(path.c_str(), 0700);
    for (const std::string& name : DirectoryEntries(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsTemporaryName(const std::string& name) {
  // The size test comes first because substr(8) throws on a name shorter than 8.
  if (name.size() != 12 || LowerCase(name.substr(8)) != ".tmp") return false;
  for (std::size_t k = 0; k < 8; ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
  }
  return true;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting makes it repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[64 * 1024];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(got));
  close(fd);
  // 0 is the end of the file, -1 a failed read, after which bytes keeps what came before.
  return got == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  // close comes first in the test so that it runs even after a short write.
  return close(fd) == 0 && written;
}
