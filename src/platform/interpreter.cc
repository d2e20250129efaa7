// The command interpreter's three command forms, carried out in-process on
// names as data: nothing in a name can change what is done.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/file_slot.h"
#include "platform/platform.h"

namespace {

[[noreturn]] void CopyRefused(const std::string& source, const std::string& target) {
  throw Refusal{"Cannot copy " + source + " to " + target + ": " + std::strerror(errno) + "."};
}

// Copies every byte of in to out, counted into copied, in the kernel where
// the file system lets it; false, with errno set, when either refuses.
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

// Closes both ends of a copy (an end of -1 is left alone); false, with
// errno set, when the copy or the closing of out failed.
bool FinishCopy(bool copied, int in, int out) {
  int saved = errno;
  if (in >= 0) close(in);
  if (out >= 0 && close(out) != 0 && copied) {
    saved = errno;
    copied = false;
  }
  errno = saved;
  return copied;
}

}  // namespace

bool ShellIfExists(DirectoryListings& listings, const std::string& name) {
  return IsRegularFile(listings, name);
}

Creation ShellCopyIfExists(FileTable& files, DirectoryListings& listings, const std::string& source,
                           const std::string& target) {
  if (!IsRegularFile(listings, source)) return Creation::Made;
  // A source removed since its directory was listed does not exist either.
  int in = OpenName(listings, source, O_RDONLY);
  if (in < 0 && errno == ENOENT) return Creation::Made;
  Creation result;
  int out = CreateFresh(target, O_RDWR, result);
  if (out < 0) {
    if (in >= 0) close(in);
    return result;
  }
  NoteFileMade(listings, target);
  std::uint64_t copied = 0;
  bool done = in >= 0 && CopyBytes(in, out, copied);
  if (!FinishCopy(done, in, done ? -1 : out)) {
    // A half-made copy is of no use to anybody; the temporary is ours to remove.
    int saved = errno;
    if (unlink(target.c_str()) == 0) NoteFileRemoved(listings, target);
    errno = saved;
    CopyRefused(source, target);
  }
  KeepCopy(files, out, target, copied);
  return Creation::Made;
}

void ShellCopy(DirectoryListings& listings, const std::string& source,
               const std::string& requestedTarget, const std::string& typedTarget) {
  int in = OpenName(listings, source, O_RDONLY);
  if (in < 0) CopyRefused(source, typedTarget);
  std::string target = ResolveOutputName(listings, requestedTarget, typedTarget);
  int out = OpenWithoutBlocking(target, O_WRONLY | O_CREAT | O_TRUNC);
  if (out < 0) {
    int saved = errno;
    close(in);
    errno = saved;
    CopyRefused(source, typedTarget);
  }
  NoteFileMade(listings, target);
  std::uint64_t copied = 0;
  if (!FinishCopy(CopyBytes(in, out, copied), in, out)) CopyRefused(source, typedTarget);
}
