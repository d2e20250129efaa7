// The system's calls on a POSIX system: descriptors, stat, readdir,
// the clock and the command line as the process gets them.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "os/os.h"

namespace {

EntryKind KindOf(unsigned char type) {
  if (type == DT_REG) return EntryKind::RegularFile;
  if (type == DT_LNK || type == DT_UNKNOWN) return EntryKind::Unsure;
  return EntryKind::Other;
}

int FlagsOf(Opening opening) {
  switch (opening) {
    case Opening::Read:
      return O_RDONLY;
    case Opening::Write:
      return O_WRONLY;
    case Opening::WriteOrMake:
      return O_WRONLY | O_CREAT;
    case Opening::Empty:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case Opening::MakeNew:
      return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

}  // namespace

// Opened without blocking on a FIFO, then blocking again for writing. A
// descriptor for reading stays non-blocking: that changes nothing for a
// regular file, and a read from anything else fails at once instead of hanging.
FileHandle OpenPath(const std::string& path, Opening opening) {
  int flags = FlagsOf(opening);
  if (opening == Opening::MakeNew) return open(path.c_str(), flags | O_CLOEXEC, 0666);
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0 && opening != Opening::Read) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool CloseFileHandle(FileHandle file) { return close(static_cast<int>(file)) == 0; }

std::int64_t ReadSome(FileHandle file, char* to, std::size_t size) {
  for (;;) {
    ssize_t got = read(static_cast<int>(file), to, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::int64_t ReadSomeAt(FileHandle file, char* to, std::size_t size, std::uint64_t offset) {
  for (;;) {
    ssize_t got = pread(static_cast<int>(file), to, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteAll(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = write(static_cast<int>(file), data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool WriteBoth(FileHandle file, std::string_view first, std::string_view second) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  iovec* next = pieces;
  iovec* end = pieces + 2;
  while (next != end) {
    ssize_t done = writev(static_cast<int>(file), next, static_cast<int>(end - next));
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the rest of the pieces to the next call.
    for (std::size_t left = static_cast<std::size_t>(done); next != end; ++next) {
      if (left < next->iov_len) {
        next->iov_base = static_cast<char*>(next->iov_base) + left;
        next->iov_len -= left;
        break;
      }
      left -= next->iov_len;
    }
  }
  return true;
}

bool IsRegularOpenFile(FileHandle file, std::uint64_t& size) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool CutAfter(FileHandle file, std::uint64_t size) {
  return ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}

FileHandle StandardInput() { return STDIN_FILENO; }
FileHandle StandardOutput() { return STDOUT_FILENO; }
FileHandle StandardError() { return STDERR_FILENO; }

bool ExaminePath(const std::string& path, PathFacts& facts) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  facts.Regular = S_ISREG(info.st_mode);
  facts.Directory = S_ISDIR(info.st_mode);
  facts.Id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

// Each link is read as the system reads it: a relative one from the
// directory the link stands in.
bool FinalLinkTarget(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0; links < 40; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    ssize_t size = readlink(target.c_str(), link.data(), link.size());
    if (size < 0) return false;
    // A link that grew since lstat is read again.
    if (static_cast<std::size_t>(size) >= link.size()) {
      --links;
      continue;
    }
    link.resize(static_cast<std::size_t>(size));
    std::size_t slash = target.find_last_of('/');
    bool fromHere = link.empty() || link[0] == '/' || slash == std::string::npos;
    target = fromHere ? link : target.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Asked without opening the file, which watchers of it would take for a change.
bool MayWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool RenamePath(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool RemovePath(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ReplacePath(const std::string& from, const std::string& to) { return RenamePath(from, to); }

// The owner and group first: a change of owner clears the set-user-ID and
// set-group-ID bits, which the mode then puts back.
bool TakeOverAttributes(FileHandle file, const std::string& target) {
  const int fd = static_cast<int>(file);
  struct stat info, own;
  if (stat(target.c_str(), &info) != 0 || fstat(fd, &own) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1) return false;
  if (info.st_uid != own.st_uid || info.st_gid != own.st_gid) {
    uid_t owner = info.st_uid == own.st_uid ? static_cast<uid_t>(-1) : info.st_uid;
    gid_t group = info.st_gid == own.st_gid ? static_cast<gid_t>(-1) : info.st_gid;
    if (fchown(fd, owner, group) != 0) return false;
  }
  if (fchmod(fd, info.st_mode & 07777) != 0) return false;
  return CopyExtendedAttributes(target, file);
}

// A listing cut short by an error is no listing.
bool ListDirectory(const std::string& directory,
                   std::vector<std::pair<std::string, EntryKind>>& entries) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* found = readdir(dir);
    if (found == nullptr) break;
    entries.emplace_back(found->d_name, KindOf(found->d_type));
  }
  bool whole = errno == 0;
  closedir(dir);
  return whole;
}

bool FullDiskPath(const std::string& path, std::string& full) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  full = real;
  free(real);
  return true;
}

std::string CurrentDirectory() {
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return "";
  std::string directory = current;
  free(current);
  if (directory.back() != '/') directory += '/';
  return directory;
}

std::string RootOf(const std::string& path, std::size_t& length) {
  length = !path.empty() && path[0] == '/' ? 1 : 0;
  return path.substr(0, length);
}

// --- Clock and command line --------------------------------------------------

std::int32_t HundredthsSinceMidnight() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  long hundredths = seconds * 100 + (now.tv_nsec + 5000000L) / 10000000L;
  return static_cast<std::int32_t>(hundredths > 8639999 ? 8639999 : hundredths);
}

// The merged file is the product; a console reader that goes away early
// (brindle ... | head -1) must not end the run halfway.
std::vector<std::string> StartProgram(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  return std::vector<std::string>(argv + 1, argv + argc);
}
