// DOS-style names met with the file system, through directory listings a run
// keeps. A DOS-style name: double quotes removed, "\" and "/" separate components,
// each component found case-insensitively (an exact match wins, otherwise the
// first case-insensitive match in byte order). Components that match nothing
// keep their spelling, so the result can name a file still to be created.
#ifndef BRINDLE_FILES_NAMES_H_
#define BRINDLE_FILES_NAMES_H_

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os.h"

// What a listing knows of one entry besides its name, and what stat (links
// followed) found of it: asked once, except for an Unsure entry, since a link
// answers for its target.
struct DirectoryEntry {
  EntryKind Kind = EntryKind::Unsure;
  bool Stated = false;      // Regular holds the answer
  bool Regular = false;     // a regular file, links followed
  bool Identified = false;  // Id holds the answer
  FileId Id;
};

// Hashes and compares entry names with the letter case of ASCII letters ignored.
struct CaseBlindHash {
  std::size_t operator()(const std::string& name) const;
};
struct CaseBlindEqual {
  bool operator()(const std::string& a, const std::string& b) const;
};

// A directory looked into: listed once, then kept true for the files the run
// makes and removes.
struct DirectoryListing {
  bool Listed = false;      // false when it cannot be read: names are then tried one by one
  bool Identified = false;  // Id holds the directory's own identity
  FileId Id;
  std::unordered_multimap<std::string, DirectoryEntry, CaseBlindHash, CaseBlindEqual> Entries;
};

// Each directory looked into during a run, by its path as resolved ("" for
// the current directory, otherwise ending in "/").
struct DirectoryListings {
  std::unordered_map<std::string, DirectoryListing> ByDirectory;
};

// The name found case-insensitively, as described above.
std::string ResolveName(DirectoryListings& listings, const std::string& name);

// The directory part of a resolved path, ending in "/"; "" for a bare name.
std::string DirectoryOf(const std::string& path);

// The name as a path, letter case kept: double quotes removed, "\" as "/".
std::string PlainPath(const std::string& name);

// The file a DOS-style name stands for, as make should name it: found as
// opening it finds it, links, "." and ".." resolved, in the letter case on
// disk, and relative to the current directory when the file is under it.
std::string DiskPath(DirectoryListings& listings, const std::string& name);

// DiskPath, written relative to the current directory ("../" included)
// wherever a relative path reaches it: always on POSIX, on Windows from the
// same drive. A file on another drive keeps its drive letter ("D:/dir/x.s").
std::string DiskPathFromHere(DirectoryListings& listings, const std::string& name);

// True when name resolves to an existing regular file (links followed). A
// name the listings do not hold is not asked of the file system again.
bool IsRegularFile(DirectoryListings& listings, const std::string& name);

// What a DOS-style name stands for, links followed, asked of the file system.
enum class NameKind { Missing, RegularFile, Directory, Other };
NameKind KindOfName(DirectoryListings& listings, const std::string& name);

// Some entry of directory (a resolved path ending in "/", or "" for the
// current directory) equals name, letter case ignored: as its listing shows
// it, with the files the run has made and removed since.
bool DirectoryHas(DirectoryListings& listings, const std::string& directory,
                  const std::string& name);

// Where the output goes: the typed spelling when that file exists, else the
// requested name resolved case-insensitively when that exists, else the typed
// spelling with its directories resolved.
std::string ResolveOutputName(DirectoryListings& listings, const std::string& requestedName,
                              const std::string& typedName);

// An existing file's resolved path with its last component as the
// directory spells it on disk, where the file system finds it in other
// letter cases too (Windows, macOS).
std::string SpeltOnDisk(DirectoryListings& listings, const std::string& path);

// The regular files of the directory a DOS-style name stands in, as spelt on
// disk and in byte order; directory gets that directory as resolved ("" or
// ending in "/"). None when the directory is not there or cannot be listed.
std::vector<std::string> FilesBeside(DirectoryListings& listings, const std::string& name,
                                     std::string& directory);

// Fills id for the file a resolved path names; false when there is none.
bool IdentifyPath(const std::string& path, FileId& id);

// The same for the file a DOS-style name stands for, found as ResolveName
// finds it.
bool IdentifyName(DirectoryListings& listings, const std::string& name, FileId& id);

// Keeps the listings true after the run made a file at a resolved path (or
// opened one to write, which may have made it), or removed one.
void NoteFileMade(DirectoryListings& listings, const std::string& path);
void NoteFileRemoved(DirectoryListings& listings, const std::string& path);

// Forgets the listings made so far (the directory has changed since).
void ForgetDirectories(DirectoryListings& listings);

#endif  // BRINDLE_FILES_NAMES_H_
