// Line reading and writing on open files: the line rules (CR LF, CR and LF
// end a line, NUL bytes are dropped, Ctrl-Z ends the file) on reading, CR LF
// after every line on writing, and the comparison --map makes instead of
// writing. Each open file is a LineReader or a LineWriter that its owner
// closes; one the owner lets go without closing is closed as it stands. A
// refusal of the system is thrown as Refusal.
#ifndef BRINDLE_LINES_LINES_H_
#define BRINDLE_LINES_LINES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "os/os.h"
#include "scan/scan.h"

// How a reader or writer scans its bytes, fixed when it is opened.
struct ScanOptions {
  bool wide = false;  // runs of plain lines found and copied 32 bytes at a time (AVX2) rather
                      // than 16; only where WideScanAvailable() says so
};

// The memory a reader or writer works in, handed on from a file that is
// closed to the next one opened.
struct LineBuffer {
  std::unique_ptr<char[]> bytes;                // the buffer, and room after it (lines_inside.h)
  std::unique_ptr<std::uint32_t[]> emptyLines;  // a reader's: where the empty lines inside the
                                                // last run start (EmptyLineRoom of them), made
                                                // when first needed
};

// A file read line by line. Lines and runs it hands out stay valid while
// other files are opened, up to its next read. A reader closed is kept,
// with its buffer, for the next file to be read (LineBuffers).
class LineReader {
 public:
  // A reader with no file open yet, working in buffer.
  explicit LineReader(LineBuffer buffer);
  // Closes the file if it is still open.
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads file, a regular file of size bytes opened for reading, from its
  // start; a refusal names it as name.
  void Start(FileHandle file, const std::string& name, std::uint64_t size, ScanOptions scans);

  // Reads the next line into line (valid until the next read); false at the
  // end. CR LF, CR and LF end a line, NUL bytes are dropped, Ctrl-Z ends the
  // file.
  bool ReadLine(std::string_view& line);

  // The longest run of whole lines from the reading position on that the
  // line rules leave as they stand: each ends with CR LF or LF alone, none
  // holds NUL, Ctrl-Z, a lone CR or mark, and none is empty unless
  // keepEmptyLines. Empty lines (CR LF or LF alone) in front of the run are
  // passed over and counted, so only a caller to whom an empty line means
  // nothing but a line number may ask; with keepEmptyLines, those inside the
  // run are noted (EmptyInside), for the writer to leave out and the caller
  // to count. The run keeps its line ends and is valid until the next read;
  // it is empty when the next line is not plain or the buffer holds no whole
  // one, and then ReadLine takes over.
  PlainRun ReadPlainLines(LineMark mark, bool keepEmptyLines);

  // The NUL bytes the line rules have dropped so far.
  std::uint64_t DroppedNulBytes() const { return nulBytes_; }

  // When a Ctrl-Z ended the file: how many bytes after it were never read;
  // 0 when none was met, or when only more Ctrl-Z bytes follow.
  std::uint64_t BytesAfterCtrlZ();

  // True when the Ctrl-Z that ended the file stood at the start of a line.
  bool CtrlZStartsLine() const { return ctrlZStartsLine_; }

  // Closes the file (CloseReader keeps the reader too).
  void Close();

 private:
  friend class LineBuffers;

  bool Fill();
  void MeetCtrlZ(std::size_t at, bool startsLine);
  bool FindLineStart();

  FileHandle file_ = NoFile;  // NoFile while none is open
  std::string name_;          // for messages
  ScanOptions scans_;
  LineBuffer buffer_;
  std::string carry_;                           // a line that spans reads or held NUL bytes
  std::size_t pos_ = 0;                         // the next byte
  std::size_t end_ = 0;                         // bytes held
  bool atEnd_ = false;                          // end of file or Ctrl-Z met
  bool skipLineFeed_ = false;                   // the last line ended at a CR
  BlockFaults lastBlock_;                       // the block looked at last, kept for the next run
  std::size_t notPlainAt_ = BlockFaults::None;  // a line start where the last run stopped at a
  LineMark notPlainMark_ = LineMark::None;      // fault, with this mark
  std::uint64_t offset_ = 0;                    // where the next read starts
  std::uint64_t sizeLeft_ = 0;                  // bytes the file held at its open, less those read
  bool drained_ = false;                        // a short read met the end of the file
  std::uint64_t nulBytes_ = 0;                  // NUL bytes dropped so far
  std::uint64_t ctrlZAt_ = 0;     // where the Ctrl-Z that ended the file stands, if one did
  bool ctrlZStartsLine_ = false;  // no text of its line stands before it
};

// What the files closed so far leave for the files opened next: buffers, and
// readers with theirs. A run makes one buffer for each file it has open at
// once, however many files it opens, and opening the next module makes
// neither a buffer nor a reader.
class LineBuffers {
 public:
  // A buffer kept; else the buffer of a reader kept; else a new one.
  LineBuffer Take();
  void Give(LineBuffer buffer);

  // A reader kept; else a new one in a buffer Take gives.
  std::unique_ptr<LineReader> TakeReader();
  void KeepReader(std::unique_ptr<LineReader> reader);

  // How many buffers wait for a file, alone or in a reader.
  std::size_t Kept() const { return buffers_.size() + readers_.size(); }

 private:
  std::vector<LineBuffer> buffers_;
  std::vector<std::unique_ptr<LineReader>> readers_;
};

// Opens the file at a resolved path for reading lines; null when no file is
// there (removed since its directory was listed). A refusal, or anything but
// a regular file, names it as name.
std::unique_ptr<LineReader> OpenForReading(const std::string& path, const std::string& name,
                                           ScanOptions scans, LineBuffers& buffers);

// Closes the reader's file, keeping the reader for the next file to be read.
void CloseReader(std::unique_ptr<LineReader> reader, LineBuffers& buffers);

// Where the bytes written to a compared output first differ from the file's.
struct Difference {
  bool Found = false;       // the file holds other bytes, fewer or more
  std::uint64_t Line = 0;   // the line that holds the first byte that differs, from 1
  bool InFile = false;      // the file has that line
  bool Written = false;     // that line was written
  std::string FileText;     // the line as the file has it, without its line end
  std::string WrittenText;  // the line as it was written, without its line end
};

// Long lines are shown in part: the texts of a Difference start at most
// LineContext bytes before it and hold at most LineContext bytes from it on.
constexpr std::size_t LineContext = 160;

// An existing file compared with the bytes a writer hands it (compared_output.cc).
class Comparison;

// Where a writer's bytes go: the file they are written to, or the comparison
// with an existing file's bytes that --map makes, which writes nothing.
using Sink = std::variant<FileHandle, std::unique_ptr<Comparison>>;

// An open output written line by line, through a buffer.
class LineWriter {
 public:
  // Writes to file, opened for writing; a refusal of its writes names it as
  // name.
  LineWriter(FileHandle file, std::string name, ScanOptions scans, LineBuffer buffer);
  // Hands the bytes to comparison instead (OpenForComparing).
  LineWriter(std::unique_ptr<Comparison> comparison, std::string name, ScanOptions scans,
             LineBuffer buffer);
  // A file still open is closed as it stands: it gets what the buffer holds,
  // and refusals are not reported then.
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes text followed by CR LF.
  void WriteLine(std::string_view text);

  // Writes lines that carry their own line ends, as they stand.
  void WriteLines(std::string_view lines);

  // Writes a run as ReadPlainLines hands it over (bytes after it are read
  // past), each line ending with CR LF: a lone LF gets its CR, the empty
  // lines inside it are left out, and a large run that needs neither goes
  // out from the read buffer, uncopied.
  void WritePlainLines(const PlainRun& run);

  // Writes a run as ReadPlainLines hands it over (bytes after it are read
  // past) in small mode's shape: in each line the first ";" outside double
  // quotes cuts off the rest, and the blanks (spaces) in front of the cut go
  // too; a line whose every ";" stands between quotes, or that holds an
  // unpaired quote before its first ";", loses only the blanks at its end; a
  // line without ";" stays whole. A line left empty, or empty already, is
  // not written; the others end with CR LF.
  void WriteLinesWithoutComments(const PlainRun& run);

  // Writes out what the buffer holds (or compares it).
  void Flush();

  // The file written to; NoFile when the bytes are compared.
  FileHandle File() const;

  // Writes out what the buffer holds and closes the file; the buffer goes to
  // buffers.
  void Close(LineBuffers& buffers);

  // For a writer that compares: compares what is still held and closes the
  // compared file; where its bytes first differ from those written.
  Difference FinishComparing(LineBuffers& buffers);

 private:
  void Put(const char* data, std::size_t size);
  void FlushWith(std::string_view bytes);
  void Gather(std::string_view bytes);
  void WriteWithCrLf(std::string_view lines, bool everyLineFeed);
  void WriteWithoutComments(std::string_view lines);

  Sink sink_;         // NoFile, or no comparison, once closed
  std::string name_;  // for messages
  ScanOptions scans_;
  LineBuffer buffer_;
  std::size_t held_ = 0;  // bytes the buffer holds
};

// Opens an output at its resolved path for writing, created or emptied; a
// refusal names it as name.
std::unique_ptr<LineWriter> OpenOutputForWriting(const std::string& path, const std::string& name,
                                                 ScanOptions scans, LineBuffers& buffers);

// Opens the regular file at a resolved path (links followed) for what is
// written to be compared with its bytes instead of written; null, with
// nothing open, when path holds no regular file. A refusal names it as name.
std::unique_ptr<LineWriter> OpenForComparing(const std::string& path, const std::string& name,
                                             ScanOptions scans, LineBuffers& buffers);

#endif  // BRINDLE_LINES_LINES_H_
