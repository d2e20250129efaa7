// The stand-ins for the DOS facilities Brindle was built on: the command
// interpreter, DOS file numbers, the unsplit command tail, the clock and the
// console. Names reach the file system as data, never through a shell. The
// state they keep for a run (directory listings, open file numbers) lives in
// values the caller owns; a refusal of the file system is thrown as Refusal.
#ifndef BRINDLE_PLATFORM_PLATFORM_H_
#define BRINDLE_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A condition the program does not test for: a file the system refuses to
// open, create, read, write, close or delete. The run ends with reason.
struct Refusal {
  std::string reason;
};

// --- Names -------------------------------------------------------------------
// A DOS-style name: double quotes removed, "\" and "/" separate components,
// each component found case-insensitively (an exact match wins, otherwise the
// first case-insensitive match in byte order). Components that match nothing
// keep their spelling, so the result can name a file still to be created.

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

// --- Command interpreter: its existence test, carried out in-process --------

// "if exist N echo exist >T" answers straight from the file system whether N
// is an existing regular file; no file T is written.
bool ShellIfExists(DirectoryListings& listings, const std::string& name);

// --- The output and its temporary --------------------------------------------
struct FileTable;  // the open file numbers of a run (below)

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

// Creates the temporary at path only if no file of that name exists, for
// writing as number, and has a signal that ends the program remove it until
// it is placed, removed or kept. Refusals, those of its writes included,
// name the file it stands for, name, rather than the temporary.
Creation CreateTemporary(FileTable& files, int number, const std::string& path,
                         const std::string& name);

// A temporary written to its end and closed, waiting to take its file's place.
struct FinishedTemporary {
  std::string temporary;  // its path
  std::string target;     // the file it takes the place of
  std::string name;       // that file as the user typed it, for messages
  bool existing = false;  // target held a file when the temporary was finished
  bool renamed = true;    // false: the bytes go through target, whose links,
                          // owner or attributes a rename would lose
};

// Writes out what number holds and, when target holds a file, gives the
// temporary that file's mode, owner, group and attributes; then closes
// number.
FinishedTemporary FinishTemporary(FileTable& files, int number, const std::string& temporary,
                                  const std::string& target, const std::string& name);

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

// --- DOS file numbers --------------------------------------------------------
struct FileSlot;  // one number's open file and buffer (file_slot.h)

// The open file numbers of a run; slot k stands for number k + 1. Slots live
// apart, so a line handed out stays valid while other numbers are opened.
// Files still open when the table goes are closed as they stand.
struct FileTable {
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  std::vector<std::unique_ptr<FileSlot>> Slots;
  bool WideScan;  // runs of plain lines found 32 bytes at a time (AVX2) rather than 16;
                  // true in a fresh table only where the processor has AVX2, so a
                  // test may turn it off, and on only as a fresh table has it
};

// The lowest file number not in use (numbers start at 1).
int LowestFreeFileNumber(const FileTable& files);

// Opens a name (found as ResolveName finds it) for reading lines as number.
// False when the file is no longer there (removed since its directory was
// listed).
bool OpenForReading(FileTable& files, DirectoryListings& listings, int number,
                    const std::string& name);

// Opens an output at its resolved path for writing as number, created or
// emptied; a refusal names it as name.
void OpenOutputForWriting(FileTable& files, DirectoryListings& listings, int number,
                          const std::string& path, const std::string& name);

// Opens the regular file at a resolved path (links followed) as number, for
// what is written to number to be compared with its bytes instead of written;
// false, with nothing open, when path holds no regular file. A refusal names
// it as name.
bool OpenForComparing(FileTable& files, int number, const std::string& path,
                      const std::string& name);

// Where the bytes written to a compared number first differ from the file's.
struct Difference {
  bool Found = false;       // the file holds other bytes, fewer or more
  std::uint64_t Line = 0;   // the line that holds the first byte that differs, from 1
  bool InFile = false;      // the file has that line
  bool Written = false;     // that line was written
  std::string FileText;     // the line as the file has it, without its line end
  std::string WrittenText;  // the line as it was written, without its line end
};

// Compares what is still to be compared and closes number. Long lines are
// shown in part: the texts start at most LineContext bytes before the
// difference and hold at most LineContext bytes from it on.
constexpr std::size_t LineContext = 160;
Difference FinishComparing(FileTable& files, int number);

// Reads the next line into line (valid until the next call on number); false
// at the end. CR LF, CR and LF end a line, NUL bytes are dropped, Ctrl-Z ends
// the file.
bool ReadLine(FileTable& files, int number, std::string_view& line);

// What else ends a run of plain lines: nothing, any ";", or a ";#".
enum class LineMark { None, Semicolon, Directive };

// A run of plain lines, as ReadPlainLines hands it over.
struct PlainRun {
  std::string_view Lines;      // whole lines with their own line ends, in the read buffer
  std::size_t EmptyLines = 0;  // empty lines passed over in front of them
  bool LineFeedEnds = false;   // some line ends with LF alone; else each with CR LF
  bool OnlyLineFeedEnds = false;               // every line ends with LF alone
  const std::uint32_t* EmptyInside = nullptr;  // where the empty lines inside Lines start, in
  std::size_t EmptyInsideCount = 0;            // order: offsets into Lines
};

// The longest run of whole lines from the reading position of number on that
// the line rules leave as they stand: each ends with CR LF or LF alone, none
// holds NUL, Ctrl-Z, a lone CR or mark, and none is empty unless
// keepEmptyLines. Empty lines (CR LF or LF alone) in front of the run are
// passed over and counted, so only a caller to whom an empty line means
// nothing but a line number may ask; with keepEmptyLines, those inside the
// run are noted (EmptyInside), for the writer to leave out and the caller to
// count. The run keeps its line ends and is valid until the
// next read from number; it is empty when the next line is not plain or the
// buffer holds no whole one, and then ReadLine takes over.
PlainRun ReadPlainLines(FileTable& files, int number, LineMark mark, bool keepEmptyLines);

// The NUL bytes the line rules have dropped so far while reading number.
std::uint64_t DroppedNulBytes(FileTable& files, int number);

// When a Ctrl-Z ended the file open as number: how many bytes after it were
// never read; 0 when none was met, or when only more Ctrl-Z bytes follow.
std::uint64_t BytesAfterCtrlZ(FileTable& files, int number);

// True when the Ctrl-Z that ended the file stood at the start of a line.
bool CtrlZStartsLine(FileTable& files, int number);

// The number of line feeds in text, so of lines in a run of plain lines
// whichever way they end.
std::size_t CountLineFeeds(std::string_view text);

// Writes text followed by CR LF.
void WriteLine(FileTable& files, int number, std::string_view text);

// Writes lines that carry their own line ends, as they stand.
void WriteLines(FileTable& files, int number, std::string_view lines);

// Writes a run as ReadPlainLines hands it over (bytes after it are read past),
// each line ending with CR LF: a lone LF gets its CR, the empty lines inside
// it are left out, and a large run that needs neither goes out from the read
// buffer, uncopied.
void WritePlainLines(FileTable& files, int number, const PlainRun& run);

// Writes a run as ReadPlainLines hands it over (bytes after it are read past)
// in small mode's shape: in each line the first ";" outside double quotes cuts
// off the rest, and the blanks (spaces) in front of the cut go too; a line
// whose every ";" stands between quotes, or that holds an unpaired quote
// before its first ";", loses only the blanks at its end; a line without ";"
// stays whole. A line left empty, or empty already, is not written; the
// others end with CR LF.
void WriteLinesWithoutComments(FileTable& files, int number, const PlainRun& run);

// The length of line (one line, without its line end) once small mode's cut
// has been made in it, as WriteLinesWithoutComments makes it in each line;
// scratch is room to work in.
std::size_t LengthWithoutComment(std::string_view line, std::string& scratch);

// Writes out what is buffered and closes number.
void CloseFileNumber(FileTable& files, int number);

// Closes every open number as it stands, after a failed run; refusals are
// not reported then.
void CloseAllFiles(FileTable& files);

// --- Command line, clock, console --------------------------------------------
// Readies the process for a run and gives the arguments after the program's
// name as bytes (UTF-8 on Windows): from then on a console reader that goes
// away early no longer ends the program halfway.
std::vector<std::string> StartProgram(int argc, char** argv);

// The arguments after the program's name as one command tail, letter case
// kept: joined by single blanks, an argument holding a blank and no double
// quote put back into double quotes.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

// Hundredths of a second since local midnight, 0 to 8639999.
std::int32_t HundredthsSinceMidnight();

// Everything standard input holds, up to its end; a refusal ends the run.
std::string ReadStandardInput();

// Writes text to standard output as it stands, with no line end added.
void WriteStandardOutput(std::string_view text);

// Prints one whole console line followed by CR LF.
void PrintLine(const std::string& text);       // standard output
void PrintErrorLine(const std::string& text);  // standard error

// Prints lines that carry their own line ends on standard error, at once.
void PrintErrorLines(std::string_view lines);

#endif  // BRINDLE_PLATFORM_PLATFORM_H_
