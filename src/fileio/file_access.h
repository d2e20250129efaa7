// The program's only road to files: open and close, the existence test, the
// temporary names, and the temporary an output is written to.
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
  std::string OutputTemporary;   // the output's temporary from its creation until CloseFile
};

// What OpenFile does with a file.
enum class OpenMode {
  Read,   // text lines from the start of the file
  Write,  // text lines into a file that starts empty
  Check,  // text lines compared with an existing output's bytes, never written
};

// The record of one opened file, from OpenFile to CloseFile.
struct OpenedFile {
  std::string requestedName;  // as the caller gave it: may be quoted, may carry directories
  std::string path;           // Write: the output's path, resolved once (ResolveOutputName)
  std::string actualName;     // the path open: the file itself, or the output's temporary
  int fileNumber = 0;         // the lowest number free when OpenFile began
  bool viaTemp = false;       // actualName is a temporary that becomes path at CloseFile
  OpenMode mode = OpenMode::Read;
};

// The next temporary name (8 digits + ".TMP"), never one that is in the
// current directory or in directory (a resolved path ending in "/", or "")
// already; seeded only sets TempCounter to seed.
std::string MakeTempName(FileAccess& files, const std::string& directory, bool seeded,
                         std::int32_t seed);

// True when a file of that name exists; asked of the file system, with a
// temporary name taken from the counter but no file written.
bool FileExists(FileAccess& files, const std::string& name);

// True for a name that once had to be reached through a temporary: quoted,
// or holding nine or more characters in a row without ".", ":", "\" or "/".
bool NeedsShortName(const std::string& name);

// Opens file.requestedName in file.mode; false, with "<name> does not exist."
// as message and nothing open, when a file to read is missing. A quoted or
// long name is read directly, the counter stepping as if a copy had been
// made; such an output is written to a temporary in its own directory. To
// Check, file.path is opened when it holds a regular file; false otherwise,
// with no message.
bool OpenFile(FileAccess& files, OpenedFile& file, std::string& message);

// Closes the file; a temporary output then takes the output's place.
void CloseFile(FileAccess& files, OpenedFile& file);

// Closes a file opened to Check: where its bytes first differ from the lines
// given it.
Difference CloseChecked(FileAccess& files, OpenedFile& file);

// After a run that failed: closes every file as it stands and removes the
// output's temporary, leaving the named output as it was.
void AbandonFiles(FileAccess& files);

#endif  // BRINDLE_FILEIO_FILE_ACCESS_H_
