// Line reading and writing on open files, each under its DOS file number:
// the line rules (CR LF, CR and LF end a line, NUL bytes are dropped, Ctrl-Z
// ends the file) on reading, CR LF after every line on writing, and the
// comparison --check makes instead of writing. The numbers of a run live in
// a FileTable the caller owns; a refusal of the system is thrown as Refusal.
#ifndef BRINDLE_LINES_LINES_H_
#define BRINDLE_LINES_LINES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "scan/scan.h"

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

// Opens the file at a resolved path for reading lines as number. False when
// no file is there (removed since its directory was listed); a refusal, or
// anything but a regular file, names it as name.
bool OpenForReading(FileTable& files, int number, const std::string& path, const std::string& name);

// Opens an output at its resolved path for writing as number, created or
// emptied; a refusal names it as name.
void OpenOutputForWriting(FileTable& files, int number, const std::string& path,
                          const std::string& name);

// Takes file, opened for writing, as number; a refusal of its writes names
// it as name.
void ClaimForWriting(FileTable& files, int number, FileHandle file, const std::string& name);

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

// Writes out what is buffered and closes number.
void CloseFileNumber(FileTable& files, int number);

// Closes every open number as it stands, after a failed run; refusals are
// not reported then.
void CloseAllFiles(FileTable& files);

#endif  // BRINDLE_LINES_LINES_H_
