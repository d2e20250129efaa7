// The calls the program makes of the system, with one implementation for
// each system, os_posix.cc and os_win32.cc, picked by the build. Paths are
// resolved names with "/" between components; a failure leaves errno set, so that every system's
// messages read alike.
#ifndef BRINDLE_OS_OS_H_
#define BRINDLE_OS_OS_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A condition the program does not test for: a file the system refuses to
// open, create, read, write, close or delete. The run ends with reason.
struct Refusal {
  std::string reason;
};

// Ends the run for a refusal: what was tried on which file, and errno's reason.
[[noreturn]] inline void Refused(const std::string& what, const std::string& name) {
  throw Refusal{"Cannot " + what + " " + name + ": " + std::strerror(errno) + "."};
}

// The identity of an existing file, however named: letter case, "./", links.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

// What a directory's listing says an entry is.
enum class EntryKind : unsigned char {
  RegularFile,  // a regular file itself, not a link
  Other,        // a directory, device, FIFO or socket
  Unsure,       // a link, or an entry whose kind the file system does not give
};

// An open file: a descriptor, or a Windows handle.
using FileHandle = std::intptr_t;
constexpr FileHandle NoFile = -1;

// What a path is opened for.
enum class Opening {
  Read,         // reading; a FIFO or device does not make the open wait
  Write,        // writing a file that exists
  WriteOrMake,  // writing, made when missing, its bytes kept
  Empty,        // writing, made when missing, emptied when not
  MakeNew,      // writing a file made now; EEXIST when the name is taken
};

// --- Files -------------------------------------------------------------------

// Opens path; NoFile when refused.
FileHandle OpenPath(const std::string& path, Opening opening);

// Closes file; false when the system reports a failure (a write it kept back).
bool CloseFileHandle(FileHandle file);

// Reads up to size bytes from the file's position, or from offset, leaving
// the position; 0 at the end, -1 when refused.
std::int64_t ReadSome(FileHandle file, char* to, std::size_t size);
std::int64_t ReadSomeAt(FileHandle file, char* to, std::size_t size, std::uint64_t offset);

// Writes every byte; false when the system refuses.
bool WriteAll(FileHandle file, const char* data, std::size_t size);

// Writes first and then second, in one call where the system takes both.
bool WriteBoth(FileHandle file, std::string_view first, std::string_view second);

// True when the open file is a regular file; size gets its size.
bool IsRegularOpenFile(FileHandle file, std::uint64_t& size);

// Cuts the file off after size bytes.
bool CutAfter(FileHandle file, std::uint64_t size);

// How a copy in the system ended.
enum class SystemCopy {
  Done,      // every byte is copied
  Declined,  // the system does not copy these files: the rest is to be read and written
  Refused,   // a failure, errno set
};

// Copies in to out from their positions without the bytes passing through the
// program, where the system can (copy_file_range); copied counts the bytes.
SystemCopy CopyInSystem(FileHandle in, FileHandle out, std::uint64_t& copied);

// The standard streams.
FileHandle StandardInput();
FileHandle StandardOutput();
FileHandle StandardError();

// --- Paths -------------------------------------------------------------------

// What is at a path, links followed.
struct PathFacts {
  bool Regular = false;    // a regular file
  bool Directory = false;  // a directory
  FileId Id;
};

// Fills facts for what path names (links followed); false, with errno set
// (ENOENT when nothing is there), when it cannot be told.
bool ExaminePath(const std::string& path, PathFacts& facts);

// The path of the entry that path's symbolic links finally name (path
// itself when it is no link, or when nothing is there); false, with errno
// set, when the links cannot be followed (a loop, a refusal).
bool FinalLinkTarget(const std::string& path, std::string& target);

// True when an entry of that name is there, a link to nothing included.
bool EntryExists(const std::string& path);

// True when this process may write the existing file at path.
bool MayWrite(const std::string& path);

// Renames a file, or removes one; false when refused.
bool RenamePath(const std::string& from, const std::string& to);
bool RemovePath(const std::string& path);

// Puts the closed file at from in the place of the existing file at to, in
// one step, so that to names either file whole at every moment; on Windows
// to keeps its attributes, access list and streams. False, with errno set,
// when the system refuses it for these files.
bool ReplacePath(const std::string& from, const std::string& to);

// Lists a directory ("" for the current one): each entry's name and kind; false
// when it cannot be read to its end.
bool ListDirectory(const std::string& directory,
                   std::vector<std::pair<std::string, EntryKind>>& entries);

// The full path of an existing file, links, "." and ".." resolved, in the
// letter case on disk; false when there is none.
bool FullDiskPath(const std::string& path, std::string& full);

// The current directory as a full path ending in "/"; empty when unknown.
std::string CurrentDirectory();

// The part of path that makes it absolute ("/", or on Windows also a drive
// letter and colon), as it begins a resolved path ("/", "C:/"); empty for a
// relative path. length gets the bytes of path it takes.
std::string RootOf(const std::string& path, std::size_t& length);

// --- The output's temporary ---------------------------------------------------

// Gives the temporary open as file what the existing file at target has
// besides its bytes: mode, owner and group, and (where the system keeps them
// apart from the file on Windows) extended attributes and so an access list.
// False when target has more than one name, or the system refuses any of
// it: a rename would then lose what the user relies on, and target's bytes
// are to be written through it instead.
bool TakeOverAttributes(FileHandle file, const std::string& target);

// Copies every extended attribute of the file at target to file; false when
// the system refuses one. Where the build knows no extended attributes, true.
bool CopyExtendedAttributes(const std::string& target, FileHandle file);

// Makes a temporary at path as Opening::MakeNew and, until ForgetTemporary
// of that path, has the program's being ended from outside (SIGINT, SIGTERM,
// SIGHUP; Ctrl-C or a closed console on Windows) remove it first. Two
// temporaries may be watched at once: the output's and the dependency file's.
FileHandle CreateWatchedTemporary(const std::string& path);

// The temporary at path is no longer removed when the program is ended from
// outside.
void ForgetTemporary(const std::string& path);

// Runs step with the program's being ended from outside held off, so that
// what step changes comes all before such an end or all after it. Windows
// ends a program from a thread of its own, where nothing can be held off:
// there step just runs.
void WithEndingHeldOff(const std::function<void()>& step);

#endif  // BRINDLE_OS_OS_H_
