// The command interpreter's three command forms, carried out in-process on
// names as data: nothing in a name can change what is done.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "driver/errors.h"
#include "platform/descriptors.h"
#include "platform/platform.h"

namespace {

[[noreturn]] void CopyRefused(const std::string& source, const std::string& target) {
  FatalStop("Cannot copy " + source + " to " + target + ": " + std::strerror(errno) + ".");
}

// Creates target only if no file of that name exists; -1 when one does.
int CreateFresh(const std::string& target, int access = O_WRONLY) {
  int fd = open(target.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EEXIST) {
    FatalStop("Cannot create " + target + ": " + std::strerror(errno) + ".");
  }
  return fd;
}

// Copies every byte of in to out; false, with errno set, when either refuses.
bool CopyBytes(int in, int out) {
  for (;;) {
    ssize_t done = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (done == 0) return true;
    if (done > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return false;
  }
  static char buffer[64 * 1024];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t at = 0; at < got;) {
      ssize_t put = write(out, buffer + at, static_cast<std::size_t>(got - at));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      at += put;
    }
  }
}

// Closes both ends of a copy; false, with errno set, when the copy or a
// close failed.
bool FinishCopy(bool copied, int in, int out) {
  int saved = errno;
  if (in >= 0) close(in);
  if (close(out) != 0 && copied) {
    saved = errno;
    copied = false;
  }
  errno = saved;
  return copied;
}

}  // namespace

bool ShellEchoIfExists(const std::string& name, const std::string& target) {
  bool exists = IsRegularFile(name);
  int out = CreateFresh(target, O_RDWR);
  if (out < 0) return false;
  static const char kExist[] = "exist\r\n";
  const std::size_t size = exists ? sizeof kExist - 1 : 0;
  ssize_t done = size > 0 ? write(out, kExist, size) : 0;
  if (done != static_cast<ssize_t>(size)) {
    if (done >= 0) errno = ENOSPC;  // a short write sets no reason of its own
    int saved = errno;
    close(out);
    errno = saved;
    FatalStop("Cannot write " + target + ": " + std::strerror(errno) + ".");
  }
  HandOver(target, out, size);
  return true;
}

bool ShellCopyIfExists(const std::string& source, const std::string& target) {
  if (!IsRegularFile(source)) return true;
  int out = CreateFresh(target);
  if (out < 0) return false;
  int in = OpenName(source, O_RDONLY);
  if (!FinishCopy(in >= 0 && CopyBytes(in, out), in, out)) {
    // A half-made copy is of no use to anybody; the temporary is ours to remove.
    int saved = errno;
    unlink(target.c_str());
    errno = saved;
    CopyRefused(source, target);
  }
  return true;
}

void ShellCopy(const std::string& source, const std::string& requestedTarget,
               const std::string& typedTarget) {
  int in = OpenName(source, O_RDONLY);
  if (in < 0) CopyRefused(source, typedTarget);
  int out = OpenOutputDescriptor(requestedTarget, typedTarget);
  if (out < 0) {
    int saved = errno;
    close(in);
    errno = saved;
    CopyRefused(source, typedTarget);
  }
  if (!FinishCopy(CopyBytes(in, out), in, out)) CopyRefused(source, typedTarget);
}
