// The stand-ins for the DOS facilities Brindle was built on: the command
// interpreter, DOS file numbers, the unsplit command tail, the clock and the
// console. Names reach the file system as data, never through a shell.
#ifndef BRINDLE_PLATFORM_PLATFORM_H_
#define BRINDLE_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// --- Names -------------------------------------------------------------------
// A DOS-style name: double quotes removed, "\" and "/" separate components,
// each component found case-insensitively (an exact match wins, otherwise the
// first case-insensitive match in byte order). Components that match nothing
// keep their spelling, so the result can name a file still to be created.
std::string ResolveName(const std::string& name);

// The name as a path, letter case kept: double quotes removed, "\" as "/".
std::string PlainPath(const std::string& name);

// The file a DOS-style name stands for, as make should name it: found as
// opening it finds it, links, "." and ".." resolved, in the letter case on
// disk, and relative to the current directory when the file is under it.
std::string DiskPath(const std::string& name);

// True when name resolves to an existing regular file (links followed).
bool IsRegularFile(const std::string& name);

// Some entry of the current directory equals name, letter case ignored. The
// spelling given and its lower-case twin are looked up afresh each time,
// other spellings in the directory's listing (made once per run).
bool CurrentDirectoryHas(const std::string& name);

// Where the output goes: the typed spelling when that file exists, else the
// requested name resolved case-insensitively when that exists, else the typed
// spelling with its directories resolved.
std::string ResolveOutputName(const std::string& requestedName, const std::string& typedName);

// The identity of an existing file, however named: letter case, "./", links.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Fills id for the file a resolved path names; false when there is none.
bool IdentifyPath(const std::string& path, FileId& id);

// The same for the file a DOS-style name stands for, found as ResolveName
// finds it.
bool IdentifyName(const std::string& name, FileId& id);

// Forgets the cached directory listings (a new run, or the directory changed).
void ForgetDirectories();

// --- Command interpreter: its three command forms, carried out in-process ----
// "if exist N echo exist >T": T, a fresh temporary, is created holding the
// line "exist" when N exists and empty otherwise. False, with nothing
// created, when a file named T is already there.
bool ShellEchoIfExists(const std::string& name, const std::string& target);

// "if exist S copy S T >nul": when S exists, T, a fresh temporary, becomes a
// copy of it; otherwise nothing is created. False when a file named T is
// already there.
bool ShellCopyIfExists(const std::string& source, const std::string& target);

// "copy T R >nul": the output R (found as ResolveOutputName finds it) becomes
// a byte copy of the temporary T. A refusal is a fatal stop naming both files.
void ShellCopy(const std::string& source, const std::string& requestedTarget,
               const std::string& typedTarget);

// --- DOS file numbers --------------------------------------------------------
// The lowest file number not in use (numbers start at 1).
int LowestFreeFileNumber();

// Opens a resolved name for reading lines as number; a refusal is a fatal stop.
void OpenForReading(int number, const std::string& name);

// Creates a temporary for writing as number; false when the name is taken.
bool CreateForWriting(int number, const std::string& name);

// Opens the output for writing as number, created or emptied.
void OpenOutputForWriting(int number, const std::string& requestedName,
                          const std::string& typedName);

// Reads the next line into line (valid until the next call on number); false
// at the end. CR LF, CR and LF end a line, NUL bytes are dropped, Ctrl-Z ends
// the file.
bool ReadLine(int number, std::string_view& line);

// What else ends a run of plain lines: nothing, any ";", or a ";#".
enum class LineMark { None, Semicolon, Directive };

// The longest run of whole lines from the reading position of number on that
// the line rules leave as they stand: each ends with CR LF, none is empty or
// holds NUL, Ctrl-Z or mark. Empty lines (CR LF alone) in front of the run are
// passed over and counted into emptyLines, so only a caller to whom an empty
// line means nothing but a line number may ask. The run keeps its line ends
// and is valid until the next read from number; it is empty when the next
// line is not plain or the buffer holds no whole one, and then ReadLine takes over.
std::string_view ReadPlainLines(int number, LineMark mark, std::size_t& emptyLines);

// The number of line feeds in text, so of lines in a run of plain lines.
std::size_t CountLineFeeds(std::string_view text);

// Writes text followed by CR LF.
void WriteLine(int number, std::string_view text);

// Writes lines that carry their own CR LF line ends.
void WriteLines(int number, std::string_view lines);

// Writes out what is buffered and closes number; a refusal is a fatal stop.
void CloseFileNumber(int number);

// Closes every open number as it stands, after a failed run.
void CloseAllFiles();

// Deletes a file this run created; a refusal is a fatal stop.
void DeleteFile(const std::string& name);

// --- Command line, clock, console --------------------------------------------
// The arguments after the program's name as one command tail, letter case
// kept: joined by single blanks, an argument holding a blank and no double
// quote put back into double quotes.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

// Hundredths of a second since local midnight, 0 to 8639999.
std::int32_t HundredthsSinceMidnight();

// Prints one whole console line followed by CR LF.
void PrintLine(const std::string& text);       // standard output
void PrintErrorLine(const std::string& text);  // standard error

#endif  // BRINDLE_PLATFORM_PLATFORM_H_
