// The output's temporary: made beside the file it becomes, finished, and
// put in that file's place at a successful end.
#ifndef BRINDLE_FILES_OUTPUT_FILE_H_
#define BRINDLE_FILES_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <vector>

#include "files/names.h"
#include "lines/lines.h"

// What the output's path holds before the run writes anything.
enum class OutputKind {
  Missing,      // nothing yet; its directory may be missing too
  RegularFile,  // a regular file (links followed) that this process may write
  Other,        // a device, a FIFO, a directory, no name at all: written directly or refused
};

// Looks at the output's resolved path before the run writes anything, and
// sets target to the file a temporary would take the place of: the one the
// path's links finally name. Whatever the system says of the name but "does
// not exist" (a name too long, a component that is a file, a loop of
// links), and a regular file this process may not write, is a refusal
// naming the output as name.
OutputKind ExamineOutput(const std::string& path, const std::string& name, std::string& target);

// Why opening the output at its resolved path would be refused, asked
// without making or changing anything: "Cannot create NAME: REASON." as the
// open says it; empty when nothing that can be seen beforehand stands in the
// way (a device or FIFO is not tried).
std::string OutputRefusal(const std::string& path, const std::string& name);

// How an attempt to make a fresh temporary ended.
enum class Creation {
  Made,              // the file was created
  NameTaken,         // a file of that name is already there; nothing was created
  DirectoryRefuses,  // the directory takes no new file (no write permission, read-only)
};

// Creates the temporary at path only if no file of that name exists, and
// has a signal that ends the program remove it until it is placed, removed
// or kept; when made, writer writes it, scanning as scans say, in a buffer
// from buffers. Refusals, those of its writes included, name the file it
// stands for, name, rather than the temporary.
Creation CreateTemporary(const std::string& path, const std::string& name, ScanOptions scans,
                         LineBuffers& buffers, std::unique_ptr<LineWriter>& writer);

// A temporary written to its end and closed, waiting to take its file's place.
struct FinishedTemporary {
  std::string temporary;  // its path
  std::string target;     // the file it takes the place of
  std::string name;       // that file as the user typed it, for messages
  bool existing = false;  // target held a file when the temporary was finished
  bool renamed = true;    // false: the bytes go through target, whose links,
                          // owner or attributes a rename would lose
};

// Writes out what writer holds and, when target holds a file, gives the
// temporary that file's mode, owner, group and attributes; then closes
// writer, its buffer going to buffers.
FinishedTemporary FinishTemporary(LineWriter& writer, LineBuffers& buffers,
                                  const std::string& temporary, const std::string& target,
                                  const std::string& name);

// Puts finished temporaries in their files' places, in order. Renames come
// first: each name holds its whole old content or its whole new one at every
// moment, and renames that follow one another are one step to a signal that
// ends the program. Where a rename would lose what the user relies on, or
// the system refuses it for an existing file, the temporary's bytes are
// written through the file instead and the temporary removed. Each
// temporary leaves pending (the temporaries a failed run removes) once it is
// placed or kept. A refusal names both files and keeps the temporary, which
// then holds the only complete merge.
void PlaceTemporaries(DirectoryListings& listings, std::vector<FinishedTemporary>& finished,
                      std::vector<std::string>& pending);

// Removes a temporary; false, with errno set, when the system refuses.
bool RemoveTemporary(DirectoryListings& listings, const std::string& temporary);

#endif  // BRINDLE_FILES_OUTPUT_FILE_H_
