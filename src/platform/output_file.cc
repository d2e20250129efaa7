// The output's temporary: made beside the output, removed when the run or a
// signal ends it early, and put in the output's place at a successful end.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_slot.h"
#include "platform/platform.h"

namespace {

// The one value a signal handler reaches: the path of the temporary to
// remove when SIGINT, SIGTERM or SIGHUP ends the program; null when none.
std::atomic<char*> PendingTemporary{nullptr};

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary, then lets the signal end the program as it would
// have without the handler.
extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
  int saved = errno;
  char* path = PendingTemporary.load();
  if (path != nullptr) unlink(path);
  errno = saved;
  raise(signalNumber);  // the handler was reset on entry, and the signal is not held
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void CatchEndingSignals() {
  for (int signalNumber : EndingSignals) {
    struct sigaction now;
    if (sigaction(signalNumber, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    if (now.sa_handler == RemoveTemporaryAndEnd) continue;
    struct sigaction catching = {};
    catching.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&catching.sa_mask);
    catching.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signalNumber, &catching, nullptr);
  }
}

// Holds the ending signals while the pending temporary changes, so that a
// handler never sees a path whose file is not (yet, or any longer) ours.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : EndingSignals) sigaddset(&held, signalNumber);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void SetPendingTemporary(const std::string& path) {
  char* copy = path.empty() ? nullptr : strdup(path.c_str());
  free(PendingTemporary.exchange(copy));
}

[[noreturn]] void CopyRefused(const std::string& source, const std::string& target) {
  throw Refusal{"Cannot copy " + source + " to " + target + ": " + std::strerror(errno) + "."};
}

// Copies every byte of in to out from their offsets, counted into copied, in
// the kernel where the file system lets it; false, with errno set, when
// either refuses.
bool CopyBytes(int in, int out, std::uint64_t& copied) {
  for (;;) {
    ssize_t done = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (done == 0) return true;
    if (done > 0) {
      copied += static_cast<std::uint64_t>(done);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    copied += static_cast<std::uint64_t>(got);
  }
}

// Writes the temporary's bytes through out, the existing output, and cuts
// what is left of its old content; false, with errno set, when refused.
bool CopyInPlace(int in, int out) {
  std::uint64_t copied = 0;
  if (!CopyBytes(in, out, copied)) return false;
  return ftruncate(out, static_cast<off_t>(copied)) == 0;
}

}  // namespace

OutputKind ExamineOutput(const std::string& path, const std::string& name) {
  // A path that names no file (a name of quotes alone, or one ending in "/")
  // can take no temporary's place; opening it directly says why.
  if (path.empty() || path.back() == '/') return OutputKind::Other;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return OutputKind::Missing;
  if (!S_ISREG(info.st_mode)) return OutputKind::Other;
  // Asked now, so that an output the run could not replace stops it before
  // anything is read, as the open of a short name does; asked without
  // opening it, which watchers of the file would take for a change.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Refused("create", name);
  return OutputKind::RegularFile;
}

Creation CreateTemporary(FileTable& files, int number, const std::string& path,
                         const std::string& name) {
  CatchEndingSignals();
  int fd;
  {
    SignalsHeld held;
    SetPendingTemporary(path);
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      int saved = errno;
      SetPendingTemporary("");
      errno = saved;
    }
  }
  if (fd >= 0) {
    ClaimForWriting(files, number, fd, path);
    return Creation::Made;
  }
  if (errno == EEXIST) return Creation::NameTaken;
  if (errno == EACCES || errno == EROFS || errno == EPERM) return Creation::DirectoryRefuses;
  Refused("create", name);
}

// A signal may remove the temporary until it is renamed; once the output's
// own bytes start to change, the temporary holds the only complete merge.
void ReplaceOutput(DirectoryListings& listings, const std::string& temporary,
                   const std::string& path, const std::string& name) {
  int out = OpenWithoutBlocking(path, O_WRONLY);
  struct stat entry;
  if (out < 0 && errno == ENOENT && lstat(path.c_str(), &entry) == 0) {
    // A link to a file still to be made stays a link, as for a short name.
    out = OpenWithoutBlocking(path, O_WRONLY | O_CREAT);
  } else if (out < 0 && errno == ENOENT) {
    bool renamed = rename(temporary.c_str(), path.c_str()) == 0;
    int saved = errno;
    KeepTemporary();
    errno = saved;
    if (!renamed) CopyRefused(temporary, name);
    NoteFileRemoved(listings, temporary);
    NoteFileMade(listings, path);
    return;
  }
  KeepTemporary();
  if (out < 0) CopyRefused(temporary, name);
  int in = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  bool copied = in >= 0 && CopyInPlace(in, out);
  int saved = errno;
  if (in >= 0) close(in);
  if (close(out) != 0 && copied) {
    saved = errno;
    copied = false;
  }
  errno = saved;
  if (!copied) CopyRefused(temporary, name);
  if (!RemoveTemporary(listings, temporary)) Refused("delete", temporary);
}

bool RemoveTemporary(DirectoryListings& listings, const std::string& temporary) {
  KeepTemporary();
  if (unlink(temporary.c_str()) != 0) return false;
  NoteFileRemoved(listings, temporary);
  return true;
}

void KeepTemporary() {
  SignalsHeld held;
  SetPendingTemporary("");
}
