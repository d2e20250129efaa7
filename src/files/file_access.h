// The program's only way to files: open and close, the existence test, the
// temporary names, and the temporary an output is written to.
#ifndef BRINDLE_FILES_FILE_ACCESS_H_
#define BRINDLE_FILES_FILE_ACCESS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/names.h"
#include "lines/lines.h"

// Everything a run needs to reach files, owned by the run. Temporaries
// still there when it goes are removed, as after a failed run.
struct FileAccess {
  FileAccess() = default;
  ~FileAccess();
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  std::int32_t TempCounter = 0;    // seeded from the clock, then one step per temporary name
  std::vector<bool> NumbersInUse;  // the file numbers of the files open: [k] for number k + 1
  // How readers and writers scan: wide in a fresh FileAccess only where the
  // processor has AVX2, so a test may turn it off, and on only as a fresh
  // one has it.
  ScanOptions Scans{WideScanAvailable()};
  LineBuffers Buffers;         // the buffers of the files closed, for the next files to take
  DirectoryListings Listings;  // directories looked into, for case-insensitive names
  std::vector<std::string> Temporaries;  // those of the output and the dependency file, from
                                         // their creation until they take their files' places
};

// What OpenFile does with a file.
enum class OpenMode {
  Read,   // text lines from the start of the file
  Write,  // text lines into a file that starts empty
  Check,  // text lines compared with an existing output's bytes, never written
};

// The record of one opened file, from OpenFile to CloseFile, and the file
// itself while it is open. A record let go while its file is open closes the
// file as it stands.
struct OpenedFile {
  std::string requestedName;  // as the caller gave it: may be quoted, may carry directories
  std::string path;           // Write: the output's path, resolved once (ResolveOutputName)
  std::string actualName;     // the path open: the file itself, or a temporary beside it
  int fileNumber = 0;         // the lowest number free when OpenFile began, as DOS gave it
  bool viaTemp = false;       // actualName is a temporary that takes target's place at CloseFile
  OpenMode mode = OpenMode::Read;
  std::string target;         // Write: the file path's links finally name, which the temporary replaces
  std::unique_ptr<LineReader> reader;  // Read: the file's lines
  std::unique_ptr<LineWriter> writer;  // Write and Check: where the lines go
};

// The number the next file opened takes: the lowest not in use, from 1.
int NextFileNumber(const FileAccess& files);

// Sets TempCounter to seed; the next temporary name is the one after it.
void SeedTempCounter(FileAccess& files, std::int32_t seed);

// The next temporary name (8 digits + ".TMP"), never one that is in the
// current directory or in directory (a resolved path ending in "/", or "")
// already.
std::string MakeTempName(FileAccess& files, const std::string& directory);

// True when a file of that name exists; asked of the file system, with a
// temporary name taken from the counter but no file written.
bool FileExists(FileAccess& files, const std::string& name);

// True for a name that once had to be reached through a temporary: quoted,
// or holding nine or more characters in a row without ".", ":", "\" or "/".
bool NeedsShortName(const std::string& name);

// Opens file.requestedName in file.mode; false, with "<name> does not exist."
// as message and nothing open, when a file to read is missing. A quoted or
// long name is read directly, the counter stepping as if a copy had been
// made. To Write, file.path is met at once: a name the system refuses stops
// the run here; a regular file, or none yet, is written to a temporary made
// in the directory of the file its links name, and changes only when the
// file is closed. To Check, file.path is opened when it holds a regular
// file; false otherwise, with no message.
bool OpenFile(FileAccess& files, OpenedFile& file, std::string& message);

// Closes the file; a temporary then takes its file's place.
void CloseFile(FileAccess& files, OpenedFile& file);

// Closes files written in one run: every temporary is finished before any
// takes its file's place, and then they do so in the order given, renames
// that follow one another as one step to a signal that ends the program.
void CloseFiles(FileAccess& files, const std::vector<OpenedFile*>& written);

// Closes a file opened to Check: where its bytes first differ from the lines
// given it.
Difference CloseChecked(FileAccess& files, OpenedFile& file);

// After a run that failed, once the records of the files still open have
// gone and closed them as they stood: removes the temporaries, leaving the
// output and the dependency file as they were, and frees every file number.
void AbandonFiles(FileAccess& files);

#endif  // BRINDLE_FILES_FILE_ACCESS_H_
