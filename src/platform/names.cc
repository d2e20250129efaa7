// Name lookup: DOS-style names found case-insensitively on a case-sensitive
// file system, with each directory listed at most once per run, and opened.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/file_slot.h"
#include "platform/platform.h"

namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const std::unordered_map<std::string, std::string>& ListingOf(DirectoryListings& listings,
                                                             const std::string& directory) {
  auto known = listings.ByDirectory.find(directory);
  if (known != listings.ByDirectory.end()) return known->second;
  std::unordered_map<std::string, std::string>& listing = listings.ByDirectory[directory];
  if (DIR* dir = opendir(directory.empty() ? "." : directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      auto [slot, added] = listing.emplace(LowerCase(name), name);
      if (!added && name < slot->second) slot->second = name;
    }
    closedir(dir);
  }
  return listing;
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of directory that stands for component: an exact match, else the
// first case-insensitive one; empty when there is none.
std::string FindEntry(DirectoryListings& listings, const std::string& directory,
                      const std::string& component) {
  if (EntryExists(directory + component)) return component;
  const auto& listing = ListingOf(listings, directory);
  auto match = listing.find(LowerCase(component));
  if (match == listing.end() || !EntryExists(directory + match->second)) return "";
  return match->second;
}

// Resolves every component of a plain path; lookups stop at the first
// component that matches nothing, and the rest keep their spelling.
std::string ResolvePlainPath(DirectoryListings& listings, const std::string& path) {
  std::string result = !path.empty() && path[0] == '/' ? "/" : "";
  bool searching = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (!result.empty() && result.back() != '/') result += '/';
    if (searching) {
      std::string entry = FindEntry(listings, result, component);
      if (entry.empty()) {
        searching = false;
      } else {
        component = entry;
      }
    }
    result += component;
  }
  return result;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string PlainPath(const std::string& name) {
  std::string path;
  for (char c : name) {
    if (c == '"') continue;
    path += c == '\\' ? '/' : c;
  }
  return path;
}

std::string ResolveName(DirectoryListings& listings, const std::string& name) {
  return ResolvePlainPath(listings, PlainPath(name));
}

std::string DiskPath(DirectoryListings& listings, const std::string& name) {
  std::string path = PlainPath(name);
  if (!PathExists(path)) path = ResolveName(listings, name);
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  path = real;
  free(real);
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return path;
  std::string directory = current;
  free(current);
  if (directory.back() != '/') directory += '/';
  if (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0)
    path.erase(0, directory.size());
  return path;
}

// An exact spelling that names a file is what the lookup would find, so the
// lookup is made only when it names nothing.
bool IsRegularFile(DirectoryListings& listings, const std::string& name) {
  struct stat info;
  std::string path = PlainPath(name);
  if (path.empty()) return false;
  if (stat(path.c_str(), &info) != 0) {
    path = ResolvePlainPath(listings, path);
    if (stat(path.c_str(), &info) != 0) return false;
  }
  return S_ISREG(info.st_mode);
}

// Opens path without blocking on a FIFO, then blocks again for writing.
int OpenWithoutBlocking(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY)
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenName(DirectoryListings& listings, const std::string& name, int flags) {
  int fd = OpenWithoutBlocking(PlainPath(name), flags);
  return fd >= 0 ? fd : OpenWithoutBlocking(ResolveName(listings, name), flags);
}

// The spelling asked for and its all-lower-case twin are looked up afresh,
// since another program may make either during the run; other spellings are
// looked up in the listing of the directory.
bool CurrentDirectoryHas(DirectoryListings& listings, const std::string& name) {
  std::string lowerCase = LowerCase(name);
  if (EntryExists(name) || EntryExists(lowerCase)) return true;
  const auto& listing = ListingOf(listings, "");
  auto match = listing.find(lowerCase);
  return match != listing.end() && EntryExists(match->second);
}

std::string ResolveOutputName(DirectoryListings& listings, const std::string& requestedName,
                              const std::string& typedName) {
  std::string typedPath = PlainPath(typedName);
  if (PathExists(typedPath)) return typedPath;
  std::string resolved = ResolveName(listings, requestedName);
  if (PathExists(resolved)) return resolved;
  std::size_t slash = typedPath.find_last_of('/');
  if (slash == std::string::npos) return typedPath;
  std::string directory = slash == 0 ? "/" : ResolvePlainPath(listings, typedPath.substr(0, slash));
  if (directory.back() != '/') directory += '/';
  return directory + typedPath.substr(slash + 1);
}

bool IdentifyPath(const std::string& path, FileId& id) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  return true;
}

bool IdentifyName(DirectoryListings& listings, const std::string& name, FileId& id) {
  return IdentifyPath(PlainPath(name), id) || IdentifyPath(ResolveName(listings, name), id);
}

void ForgetDirectories(DirectoryListings& listings) { listings.ByDirectory.clear(); }
