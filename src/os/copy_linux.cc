// Copying a file in the kernel with copy_file_range, where the build found
// it (Linux); the copy loop in output_file.cc takes over where it declines.
#include <errno.h>
#include <unistd.h>

#include "os/os.h"

SystemCopy CopyInSystem(FileHandle in, FileHandle out, std::uint64_t& copied) {
  for (;;) {
    ssize_t done =
        copy_file_range(static_cast<int>(in), nullptr, static_cast<int>(out), nullptr, 1 << 30, 0);
    if (done == 0) return SystemCopy::Done;
    if (done > 0) {
      copied += static_cast<std::uint64_t>(done);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
      return SystemCopy::Declined;
    return SystemCopy::Refused;
  }
}
