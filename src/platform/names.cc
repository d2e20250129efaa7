// Name lookup: DOS-style names found case-insensitively on a case-sensitive
// file system, with each directory listed at most once per run.
#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace {

// Directory path -> (lower-cased entry name -> first entry name in byte order).
std::unordered_map<std::string, std::unordered_map<std::string, std::string>> Listings;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const std::unordered_map<std::string, std::string>& ListingOf(const std::string& directory) {
  auto known = Listings.find(directory);
  if (known != Listings.end()) return known->second;
  std::unordered_map<std::string, std::string>& listing = Listings[directory];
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
std::string FindEntry(const std::string& directory, const std::string& component) {
  if (EntryExists(directory + component)) return component;
  const auto& listing = ListingOf(directory);
  auto match = listing.find(LowerCase(component));
  if (match == listing.end() || !EntryExists(directory + match->second)) return "";
  return match->second;
}

// Double quotes removed and "\" turned into "/".
std::string PlainPath(const std::string& name) {
  std::string path;
  for (char c : name) {
    if (c == '"') continue;
    path += c == '\\' ? '/' : c;
  }
  return path;
}

// Resolves every component of a plain path; lookups stop at the first
// component that matches nothing, and the rest keep their spelling.
std::string ResolvePlainPath(const std::string& path) {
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
      std::string entry = FindEntry(result, component);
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

std::string ResolveName(const std::string& name) { return ResolvePlainPath(PlainPath(name)); }

bool IsRegularFile(const std::string& name) {
  struct stat info;
  std::string path = ResolveName(name);
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CurrentDirectoryHas(const std::string& name) {
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (IsAsciiLetter(name[k])) letters.push_back(k);
  }
  if (letters.size() > 8) return !FindEntry("", name).empty();
  // Every spelling of a short name is tried afresh, so a name that another
  // program made a moment ago counts as well.
  std::string spelling = name;
  for (unsigned variant = 0; variant < (1u << letters.size()); ++variant) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      char& c = spelling[letters[bit]];
      c = (variant >> bit) & 1 ? static_cast<char>(c | 0x20) : static_cast<char>(c & ~0x20);
    }
    if (EntryExists(spelling)) return true;
  }
  return false;
}

std::string ResolveOutputName(const std::string& requestedName, const std::string& typedName) {
  std::string typedPath = PlainPath(typedName);
  if (PathExists(typedPath)) return typedPath;
  std::string resolved = ResolveName(requestedName);
  if (PathExists(resolved)) return resolved;
  std::size_t slash = typedPath.find_last_of('/');
  if (slash == std::string::npos) return typedPath;
  std::string directory = slash == 0 ? "/" : ResolvePlainPath(typedPath.substr(0, slash));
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

void ForgetDirectories() { Listings.clear(); }
