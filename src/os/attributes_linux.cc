// Extended attributes on Linux, and with them an access list
// (system.posix_acl_access): copied to the temporary that takes a file's
// place, so that the rename keeps them.
#include <errno.h>
#include <sys/xattr.h>

#include <string>

#include "os/os.h"

namespace {

// The value of the attribute name of target; false when refused.
bool ValueOf(const std::string& target, const char* name, std::string& value) {
  for (;;) {
    ssize_t size = getxattr(target.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<std::size_t>(size), '\0');
    ssize_t got = getxattr(target.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grown since it was measured: measured again
  }
}

// An attribute the temporary already holds alike (a security label the
// directory gave it) is left as it is, since setting it may need rights
// that keeping it does not.
bool HeldAlike(int fd, const char* name, const std::string& value) {
  std::string held(value.size() + 1, '\0');
  ssize_t got = fgetxattr(fd, name, held.data(), held.size());
  return got >= 0 && static_cast<std::size_t>(got) == value.size() &&
         held.compare(0, value.size(), value) == 0;
}

}  // namespace

bool CopyExtendedAttributes(const std::string& target, FileHandle file) {
  const int fd = static_cast<int>(file);
  std::string names;
  for (;;) {
    ssize_t size = listxattr(target.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    names.assign(static_cast<std::size_t>(size), '\0');
    ssize_t got = listxattr(target.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  for (std::size_t at = 0, end; at < names.size(); at = end + 1) {
    end = names.find('\0', at);
    if (end == std::string::npos) end = names.size();
    const char* name = names.c_str() + at;
    std::string value;
    if (!ValueOf(target, name, value)) return false;
    if (HeldAlike(fd, name, value)) continue;
    if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}
