// The program's only road to files: open and close, the existence test, and
// numbered temporary files standing in for quoted and long names.
#ifndef BRINDLE_FILEIO_FILE_ACCESS_H_
#define BRINDLE_FILEIO_FILE_ACCESS_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Everything a run needs to reach files, owned by the run.
struct FileAccess {
  std::int32_t TempCounter = 0;  // seeded from the clock, then one step per temporary name
  FileTable Files;               // the open file numbers
  DirectoryListings Listings;    // directories looked into, for case-insensitive names
};

// The record of one opened file, from OpenFile to CloseFile.
struct OpenedFile {
  std::string requestedName;  // as the caller gave it: may be quoted, may carry directories
  std::string actualName;     // the requested name itself, or the temporary standing in for it
  int fileNumber = 0;         // the lowest number free when OpenFile began
  bool viaTemp = false;       // actualName is a temporary for requestedName
  int mode = 0;               // 0 read lines, 1 write lines (created or emptied)
  std::string typedName;      // mode 1: the name as the user typed it, letter case kept
};

// The next temporary name (8 digits + ".TMP") in the current directory, never
// one that is there already; seeded != 0 only sets TempCounter to seed. With
// a source name, the source is copied into the temporary when it exists; the
// empty text, with the counter advanced all the same, when the current
// directory takes no new file.
std::string MakeTempName(FileAccess& files, const std::string& sourceName, int seeded,
                         std::int32_t seed);

// True when a file of that name exists; asked of the file system, with a
// temporary name taken from the counter but no file written.
bool FileExists(FileAccess& files, const std::string& name);

// True for a name that must be reached through a temporary: quoted, or
// holding nine or more characters in a row without ".", ":", "\" or "/".
bool NeedsShortName(const std::string& name);

// Opens file.requestedName in file.mode; false, with "<name> does not exist."
// as message and nothing open, when a file to read is missing. Where the
// current directory takes no temporary, a quoted or long name is opened
// directly.
bool OpenFile(FileAccess& files, OpenedFile& file, std::string& message);

// Closes the file; a temporary output is first copied to its requested name,
// and every temporary is then deleted.
void CloseFile(FileAccess& files, OpenedFile& file);

#endif  // BRINDLE_FILEIO_FILE_ACCESS_H_
