// Name lookup: DOS-style names found case-insensitively on a case-sensitive
// file system. Each directory is listed at most once per run and the listing
// answers from then on, kept true for the files the run makes and removes; a
// file's kind and identity are asked of the file system once.
#include "files/names.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "os/os.h"

namespace {

// An entry of a listing: its name on disk and what is known of it.
using Entry = std::pair<const std::string, DirectoryEntry>;

char LowerCaseOf(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string text) {
  for (char& c : text) c = LowerCaseOf(c);
  return text;
}

// A listing cut short by an error is no listing: the directory's names are
// then tried one by one, as for one that cannot be read at all.
DirectoryListing& ListingOf(DirectoryListings& listings, const std::string& directory) {
  auto known = listings.ByDirectory.find(directory);
  if (known != listings.ByDirectory.end()) return known->second;
  DirectoryListing& listing = listings.ByDirectory[directory];
  std::vector<std::pair<std::string, EntryKind>> found;
  listing.Listed = ListDirectory(directory, found);
  if (!listing.Listed) return listing;
  listing.Entries.reserve(found.size());
  for (auto& [name, kind] : found) {
    DirectoryEntry entry;
    entry.Kind = kind;
    listing.Entries.emplace(std::move(name), entry);
  }
  return listing;
}

// The entry that stands for component: an exact match, else the first
// case-insensitive one in byte order; nullptr when there is none.
Entry* MatchIn(DirectoryListing& listing, const std::string& component) {
  auto [first, last] = listing.Entries.equal_range(component);
  Entry* match = nullptr;
  for (auto at = first; at != last; ++at) {
    if (at->first == component) return &*at;
    if (match == nullptr || at->first < match->first) match = &*at;
  }
  return match;
}

// "." or "..", given a component that is not empty.
bool IsDotOrDotDot(const std::string& component) {
  return component[0] == '.' &&
         (component.size() == 1 || (component.size() == 2 && component[1] == '.'));
}

// A plain path with its components found.
struct Resolution {
  std::string path;        // as found, the rest as spelt from the first that is not
  bool found = false;      // every component matched an entry
  bool direct = false;     // ... of a listing, none "." or ".." or a link, and path is relative
  Entry* entry = nullptr;  // the last component's, when its directory was listed
};

// Finds component in directory, entry telling how it is spelt there; "." and
// ".." are there in every directory.
bool FindComponent(DirectoryListings& listings, const std::string& directory,
                   const std::string& component, Entry*& entry) {
  entry = nullptr;
  if (IsDotOrDotDot(component)) return true;
  DirectoryListing& listing = ListingOf(listings, directory);
  if (!listing.Listed) return EntryExists(directory + component);
  entry = MatchIn(listing, component);
  return entry != nullptr;
}

// Lookups stop at the first component that matches nothing.
Resolution Resolve(DirectoryListings& listings, const std::string& path) {
  Resolution resolved;
  std::size_t start = 0;
  resolved.path.reserve(path.size() + 1);
  resolved.path = RootOf(path, start);
  resolved.found = !path.empty();
  resolved.direct = resolved.found && resolved.path.empty();
  std::string part;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // A name without directories is its own component, and is not copied.
    const std::string* component = &path;
    if (start != 0 || end != path.size()) {
      part.assign(path, start, end - start);
      component = &part;
    }
    start = end + 1;
    if (component->empty()) continue;
    if (!resolved.path.empty() && resolved.path.back() != '/') resolved.path += '/';
    if (resolved.found) {
      resolved.found = FindComponent(listings, resolved.path, *component, resolved.entry);
    }
    resolved.direct = resolved.direct && resolved.found && resolved.entry != nullptr &&
                      resolved.entry->second.Kind != EntryKind::Unsure;
    resolved.path += resolved.entry != nullptr ? resolved.entry->first : *component;
  }
  return resolved;
}

bool IsPlainPath(const std::string& name) {
  for (char c : name) {
    if (c == '"' || c == '\\') return false;
  }
  return true;
}

// A DOS-style name resolved; most names are paths already, and are not copied.
Resolution ResolveDosName(DirectoryListings& listings, const std::string& name) {
  return IsPlainPath(name) ? Resolve(listings, name) : Resolve(listings, PlainPath(name));
}

// What stat (links followed) finds at a resolved path: asked once for an
// entry of a listing, except a link; false when it finds nothing.
bool Examine(const Resolution& resolved, bool& regular, FileId* id) {
  DirectoryEntry* entry = resolved.entry != nullptr ? &resolved.entry->second : nullptr;
  bool kept = entry != nullptr && entry->Kind != EntryKind::Unsure;
  if (kept && entry->Stated && (id == nullptr || entry->Identified)) {
    regular = entry->Regular;
    if (id != nullptr) *id = entry->Id;
    return true;
  }
  PathFacts facts;
  if (!ExaminePath(resolved.path, facts)) return false;
  regular = facts.Regular;
  const FileId& found = facts.Id;
  if (id != nullptr) *id = found;
  if (kept) {
    entry->Stated = entry->Identified = true;
    entry->Regular = regular;
    entry->Id = found;
  }
  return true;
}

// The identity of a listed directory, asked once.
bool DirectoryId(const std::string& directory, DirectoryListing& listing, FileId& id) {
  if (!listing.Identified) {
    listing.Identified = IdentifyPath(directory.empty() ? "." : directory, listing.Id);
  }
  id = listing.Id;
  return listing.Identified;
}

// Makes or removes name in one listing; false when a file was made where the
// listing holds a link or an entry of unknown kind, which may have made a
// file somewhere else.
bool ChangeEntry(DirectoryListing& listing, const std::string& name, bool made) {
  auto [first, last] = listing.Entries.equal_range(name);
  for (auto at = first; at != last; ++at) {
    if (at->first != name) continue;
    if (made) return at->second.Kind != EntryKind::Unsure;
    listing.Entries.erase(at);
    return true;
  }
  if (made) {
    DirectoryEntry entry;
    entry.Kind = EntryKind::RegularFile;
    entry.Stated = entry.Regular = true;
    listing.Entries.emplace(name, entry);
  }
  return true;
}

// Every listing of the directory that holds path, however it was named, is
// changed; a change that cannot be followed forgets them all.
void NoteChange(DirectoryListings& listings, const std::string& path, bool made) {
  std::string directory = DirectoryOf(path);
  std::string name = path.substr(directory.size());
  if (name.empty() || IsDotOrDotDot(name) || listings.ByDirectory.empty()) return;
  FileId id;
  bool identified = false;
  auto own = listings.ByDirectory.find(directory);
  if (own != listings.ByDirectory.end()) {
    identified = listings.ByDirectory.size() > 1 && DirectoryId(directory, own->second, id);
  } else {
    identified = IdentifyPath(directory.empty() ? "." : directory, id);
  }
  bool followed = true;
  for (auto& [key, listing] : listings.ByDirectory) {
    FileId other;
    if (!listing.Listed) continue;
    if (key == directory || (identified && DirectoryId(key, listing, other) && other == id)) {
      followed = ChangeEntry(listing, name, made);
      if (!followed) break;
    }
  }
  if (!followed) ForgetDirectories(listings);
}

}  // namespace

// FNV-1a, eight bytes at a time, over the bytes with bit 0x20 set: that
// gives every letter its lower case (and a few other bytes too), so names
// that differ in letter case alone hash alike.
std::size_t CaseBlindHash::operator()(const std::string& name) const {
  constexpr std::uint64_t Prime = 1099511628211ULL;
  std::uint64_t hash = 14695981039346656037ULL;
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ (word | 0x2020202020202020ULL)) * Prime;
  }
  for (; at < name.size(); ++at) {
    hash = (hash ^ (static_cast<unsigned char>(name[at]) | 0x20U)) * Prime;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// Names from list files are upper case and those on disk mostly lower case,
// so nearly every byte differs until folded: eight at a time, each byte from
// "A" to "Z" gains 0x20, and every other byte stays.
bool CaseBlindEqual::operator()(const std::string& a, const std::string& b) const {
  if (a.size() != b.size()) return false;
  auto fold = [](std::uint64_t word) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL, High = 0x8080808080808080ULL;
    std::uint64_t low = word & ~High;
    std::uint64_t fromA = low + (0x80 - 'A') * Ones;  // high bit: at least "A"
    std::uint64_t pastZ = low + (0x7F - 'Z') * Ones;  // high bit: past "Z"
    std::uint64_t letters = fromA & ~pastZ & ~word & High;
    return word | (letters >> 2);
  };
  std::size_t k = 0;
  for (; k + 8 <= a.size(); k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + k, 8);
    std::memcpy(&y, b.data() + k, 8);
    if (x != y && fold(x) != fold(y)) return false;
  }
  for (; k < a.size(); ++k) {
    if (a[k] != b[k] && LowerCaseOf(a[k]) != LowerCaseOf(b[k])) return false;
  }
  return true;
}

// Most names hold neither double quotes nor backslashes.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string PlainPath(const std::string& name) {
  if (IsPlainPath(name)) return name;
  std::string path;
  path.reserve(name.size());
  for (char c : name) {
    if (c == '"') continue;
    path += c == '\\' ? '/' : c;
  }
  return path;
}

std::string ResolveName(DirectoryListings& listings, const std::string& name) {
  return ResolveDosName(listings, name).path;
}

// A path found through listings alone, with no link or "." or ".." on the
// way, is the path realpath would give.
std::string DiskPath(DirectoryListings& listings, const std::string& name) {
  Resolution resolved = ResolveDosName(listings, name);
  if (resolved.direct) return resolved.path;
  std::string path;
  if (!FullDiskPath(resolved.path, path)) return resolved.path;
  std::string directory = CurrentDirectory();
  if (!directory.empty() && path.size() > directory.size() &&
      path.compare(0, directory.size(), directory) == 0)
    path.erase(0, directory.size());
  return path;
}

// The current directory as DiskPath's full paths spell it: links resolved,
// and on Windows in the letter case on disk.
std::string RelativePath(const std::string& full) {
  std::string current;
  if (!FullDiskPath(".", current)) return full;
  if (current.back() != '/') current += '/';
  std::size_t fullRoot = 0, currentRoot = 0;
  // Another drive is reached only from its own root.
  if (LowerCase(RootOf(full, fullRoot)) != LowerCase(RootOf(current, currentRoot)) ||
      fullRoot == 0)
    return full;
  // The directories both paths share, whole components only.
  std::size_t shared = currentRoot;
  for (std::size_t at = currentRoot; at < current.size() && at < full.size(); ++at) {
    if (current[at] != full[at]) break;
    if (current[at] == '/') shared = at + 1;
  }
  std::string relative;
  for (std::size_t at = shared; at < current.size(); ++at) {
    if (current[at] == '/') relative += "../";
  }
  return relative + full.substr(shared);
}

std::string DiskPathFromHere(DirectoryListings& listings, const std::string& name) {
  std::string path = DiskPath(listings, name);
  std::size_t rootLength = 0;
  RootOf(path, rootLength);
  return rootLength == 0 ? path : RelativePath(path);
}

bool IsRegularFile(DirectoryListings& listings, const std::string& name) {
  Resolution resolved = ResolveDosName(listings, name);
  bool regular = false;
  return resolved.found && Examine(resolved, regular, nullptr) && regular;
}

NameKind KindOfName(DirectoryListings& listings, const std::string& name) {
  PathFacts facts;
  if (!ExaminePath(ResolveName(listings, name), facts)) return NameKind::Missing;
  if (facts.Regular) return NameKind::RegularFile;
  return facts.Directory ? NameKind::Directory : NameKind::Other;
}

// Where the directory cannot be listed, the spelling asked for and its
// all-lower-case twin are looked for.
bool DirectoryHas(DirectoryListings& listings, const std::string& directory,
                  const std::string& name) {
  DirectoryListing& listing = ListingOf(listings, directory);
  if (listing.Listed) return listing.Entries.find(name) != listing.Entries.end();
  return EntryExists(directory + name) || EntryExists(directory + LowerCase(name));
}

// On a file system that ignores letter case the path finds the file in any
// spelling; the listing gives the one on disk. A listing that has not seen
// a file made since would name another, so the identities must agree.
std::string SpeltOnDisk(DirectoryListings& listings, const std::string& path) {
  std::string directory = DirectoryOf(path);
  std::string name = path.substr(directory.size());
  if (name.empty() || IsDotOrDotDot(name)) return path;
  DirectoryListing& listing = ListingOf(listings, directory);
  Entry* entry = listing.Listed ? MatchIn(listing, name) : nullptr;
  if (entry == nullptr || entry->first == name) return path;
  FileId file, spelt;
  bool same = IdentifyPath(path, file) && IdentifyPath(directory + entry->first, spelt) &&
              file == spelt;
  return same ? directory + entry->first : path;
}

std::string ResolveOutputName(DirectoryListings& listings, const std::string& requestedName,
                              const std::string& typedName) {
  std::string typedPath = PlainPath(typedName);
  FileId id;
  if (IdentifyPath(typedPath, id)) return typedPath;
  std::string resolved = ResolveName(listings, requestedName);
  if (IdentifyPath(resolved, id)) return resolved;
  std::size_t slash = typedPath.find_last_of('/');
  if (slash == std::string::npos) return typedPath;
  std::string directory = Resolve(listings, typedPath.substr(0, slash + 1)).path;
  if (directory.back() != '/') directory += '/';
  return directory + typedPath.substr(slash + 1);
}

bool IdentifyPath(const std::string& path, FileId& id) {
  PathFacts facts;
  if (!ExaminePath(path, facts)) return false;
  id = facts.Id;
  return true;
}

bool IdentifyName(DirectoryListings& listings, const std::string& name, FileId& id) {
  Resolution resolved = ResolveDosName(listings, name);
  bool regular = false;
  return resolved.found && Examine(resolved, regular, &id);
}

void NoteFileMade(DirectoryListings& listings, const std::string& path) {
  NoteChange(listings, path, true);
}

void NoteFileRemoved(DirectoryListings& listings, const std::string& path) {
  NoteChange(listings, path, false);
}

void ForgetDirectories(DirectoryListings& listings) { listings.ByDirectory.clear(); }

std::vector<std::string> FilesBeside(DirectoryListings& listings, const std::string& name,
                                     std::string& directory) {
  std::string path = PlainPath(name);
  std::size_t slash = path.find_last_of('/');
  directory.clear();
  if (slash != std::string::npos) {
    Resolution resolved = Resolve(listings, path.substr(0, slash + 1));
    if (!resolved.found) return {};
    directory = resolved.path;
    if (directory.back() != '/') directory += '/';
  }
  DirectoryListing& listing = ListingOf(listings, directory);
  std::vector<std::string> files;
  if (!listing.Listed) return files;
  // An entry the listing knows to be a regular file needs no stat.
  for (const auto& [entry, known] : listing.Entries) {
    if (known.Kind == EntryKind::RegularFile ||
        (known.Kind == EntryKind::Unsure && IsRegularFile(listings, directory + entry)))
      files.push_back(entry);
  }
  std::sort(files.begin(), files.end());
  return files;
}
