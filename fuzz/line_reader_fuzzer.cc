// The line reader on arbitrary bytes: every byte but line ends, NUL bytes and
// what follows a Ctrl-Z reaches a line, and no line holds CR or LF. Each input
// is read twice, once alone and once behind a filler of "x" bytes that puts
// the read buffer's boundary somewhere inside it. Each reading is made again
// with runs of plain lines taken in between, as the main loop takes them:
// together with the lines ReadLine gives and the empty lines a run passes
// over, they must be the same lines, and a run holds only whole lines ending
// with CR LF or LF alone, without its mark, and says whether one ends with LF
// alone. The copy that puts CR before lone LFs must give what the plain way
// gives, for each run and for the input itself, and so must small mode's cut
// of the comments, for each run and each line read alone; the lines written
// through runs and lines must be the lines of the input, each with CR LF.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "lines/lines.h"
#include "scan/scan.h"
#include "scan/scan_test_support.h"

namespace {

// The reader's buffer size; only where its boundary falls depends on it.
constexpr std::size_t ReadBufferSize = 256 * 1024;

std::string Scratch;

void RemoveScratch() { RemoveTree(Scratch); }

const std::string& ScratchFile() {
  static const std::string path = [] {
    Scratch = MakeScratchDirectory("fuzz-lines");
    std::atexit(RemoveScratch);
    return Scratch + "/in.txt";
  }();
  return path;
}

// Where the lines read are written back; made and deleted for each input.
const std::string& OutputFile() {
  static const std::string path = ScratchFile().substr(0, ScratchFile().rfind('/')) + "/out.txt";
  return path;
}

// The buffers the readings use. They serve every input, so they are made
// once, as a run makes them once for all its modules.
LineBuffers& Buffers() {
  static LineBuffers buffers;
  return buffers;
}

// Whether the processor lets runs be found 32 bytes at a time.
const bool ProcessorScansWide = WideScanAvailable();

// How this input's readers and writers scan: 16 or 32 bytes at a time.
ScanOptions Scans;

// The "x" bytes in front of an input. Big strings and byte loops are kept
// out of the way: each costs the sanitizers and the coverage dearly.
const std::string Filler(ReadBufferSize, 'x');

// The file holds fillerSize "x" bytes and then bytes.
void WriteInput(std::size_t fillerSize, const std::string& bytes) {
  int fd = open(ScratchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "the input file can be made");
  Check(write(fd, Filler.data(), fillerSize) == ssize_t(fillerSize) &&
            write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()),
        "the input file can be written");
  close(fd);
}

// The filler has no line end, so it only lengthens the first line.
bool SameLine(std::string_view line, std::size_t fillerSize, const std::string& expected) {
  if (fillerSize == 0) return line == expected;
  return line.size() == fillerSize + expected.size() - 1 &&
         line.substr(0, fillerSize) == std::string_view(Filler).substr(0, fillerSize) &&
         line.substr(fillerSize) == std::string_view(expected).substr(1);
}

void CheckLines(std::size_t fillerSize, const std::string& bytes) {
  WriteInput(fillerSize, bytes);
  std::vector<std::string> expected = PlainLines(fillerSize == 0 ? bytes : "x" + bytes);
  std::unique_ptr<LineReader> in = OpenForReading(ScratchFile(), ScratchFile(), Scans, Buffers());
  std::size_t count = 0;
  std::string_view line;
  while (in->ReadLine(line)) {
    Check(!std::memchr(line.data(), '\r', line.size()) &&
              !std::memchr(line.data(), '\n', line.size()),
          "no line holds CR or LF");
    Check(count < expected.size(), "no more lines than the line rules give");
    Check(SameLine(line, count == 0 ? fillerSize : 0, expected[count]),
          "each line is the one the line rules give");
    ++count;
  }
  Check(count == expected.size(), "no line is lost");
  Check(!in->ReadLine(line), "the end stays the end");
  CloseReader(std::move(in), Buffers());
}

// The marks a run may be asked to stop at, by a byte of the input.
LineMark MarkFor(std::uint8_t byte) {
  static const LineMark kMarks[] = {LineMark::None, LineMark::Semicolon, LineMark::Directive};
  return kMarks[byte % 3];
}

bool HoldsMark(std::string_view line, LineMark mark) {
  if (mark == LineMark::Semicolon) return line.find(';') != std::string_view::npos;
  if (mark == LineMark::Directive) return line.find(";#") != std::string_view::npos;
  return false;
}

// ExpandLineFeeds, 16 and (where the processor can) 32 bytes at a time,
// against the plain way. The 128 bytes after lines must be readable.
void CheckExpansion(std::string_view lines, bool crBefore) {
  std::string expected = WithCrLf(lines, crBefore);
  std::string copy(2 * lines.size() + 64, '\0');
  for (bool wide : {false, ProcessorScansWide}) {
    char* end = ExpandLineFeeds(lines.data(), lines.size(), crBefore, wide, copy.data());
    Check(std::string_view(copy.data(), static_cast<std::size_t>(end - copy.data())) == expected,
          "CR goes before each lone LF and nowhere else");
    if (crBefore || lines.find('\r') != std::string_view::npos) continue;
    end = ExpandEveryLineFeed(lines.data(), lines.size(), false, wide, copy.data());
    Check(std::string_view(copy.data(), static_cast<std::size_t>(end - copy.data())) == expected,
          "in lines without CR, CR goes before every LF");
    std::string kept;  // the lines without the empty ones
    for (std::size_t at = 0; at < lines.size(); ++at)
      if (lines[at] != '\n' || (at > 0 && lines[at - 1] != '\n')) kept += lines[at];
    end = ExpandEveryLineFeed(lines.data(), lines.size(), true, wide, copy.data());
    Check(std::string_view(copy.data(), static_cast<std::size_t>(end - copy.data())) ==
              WithCrLf(kept, false),
          "in lines without CR, empty lines are left out");
  }
}

// CutComments over a run, 16 and (where the processor can) 32 bytes at a
// time, against the plain way line by line: a line left empty goes, the
// others end with CR LF. The 128 bytes after lines must be readable.
void CheckCut(std::string_view lines) {
  const std::string expected = CutPlainly(lines);
  std::string copy(lines.size() * 3 / 2 + 64, '\0');
  for (bool wide : {false, ProcessorScansWide}) {
    char* end = CutComments(lines.data(), lines.size(), wide, copy.data());
    Check(std::string_view(copy.data(), static_cast<std::size_t>(end - copy.data())) == expected,
          "a run's lines are cut as each line is cut");
  }
}

// LengthWithoutComment on one line read by the line rules.
void CheckLineCut(std::string_view line) {
  static std::string scratch;
  const std::string cut = CutPlainly(std::string(line) + "\n");  // with CR LF, unless empty
  Check(LengthWithoutComment(line, scratch) == (cut.empty() ? 0 : cut.size() - 2),
        "a line is cut as the plain way cuts it");
}

// Reads again the file CheckLines wrote, runs taken in between (with
// keepEmpty, runs that may hold empty lines). With output, the runs and lines
// are written there, as the main loop writes them (empty lines too, here,
// but for those inside a run, which the writer leaves out), and read back.
void CheckRuns(std::size_t fillerSize, const std::string& bytes, LineMark mark, bool keepEmpty,
               const std::string& output) {
  std::vector<std::string> expected = PlainLines(fillerSize == 0 ? bytes : "x" + bytes);
  std::unique_ptr<LineReader> in = OpenForReading(ScratchFile(), ScratchFile(), Scans, Buffers());
  std::unique_ptr<LineWriter> out;
  if (!output.empty()) out = OpenOutputForWriting(output, output, Scans, Buffers());
  std::size_t count = 0;
  std::string wanted;  // what the output should hold
  auto take = [&](std::string_view line) {
    Check(count < expected.size(), "runs and lines give no more lines than the line rules");
    Check(SameLine(line, count == 0 ? fillerSize : 0, expected[count]),
          "runs and lines give the lines the line rules give");
    ++count;
  };
  for (;;) {
    PlainRun run = in->ReadPlainLines(mark, keepEmpty);
    for (std::size_t k = 0; k < run.EmptyLines; ++k) {
      take("");
      wanted += "\r\n";
      if (out) out->WriteLine("");
    }
    bool lineFeedEnds = false, crLfEnds = false;
    std::size_t noted = 0;
    for (std::string_view lines = run.Lines; !lines.empty();) {
      std::size_t end = lines.find('\n');
      Check(end != std::string_view::npos, "a run holds whole lines");
      std::string_view line = lines.substr(0, end);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        crLfEnds = true;
      } else {
        lineFeedEnds = true;
      }
      if (line.empty()) {
        Check(keepEmpty, "a run holds no empty line unless asked to");
        Check(
            noted < run.EmptyInsideCount &&
                run.EmptyInside[noted] == static_cast<std::size_t>(lines.data() - run.Lines.data()),
            "each empty line inside a run is noted where it starts, in order");
        ++noted;
      } else {
        wanted += std::string(line) + "\r\n";
      }
      Check(line.find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string_view::npos,
            "a line of a run holds no CR, LF, NUL or Ctrl-Z");
      Check(!HoldsMark(line, mark), "a line of a run holds no mark");
      take(line);
      lines.remove_prefix(end + 1);
    }
    Check(noted == run.EmptyInsideCount, "a run notes only the empty lines it holds");
    Check(run.LineFeedEnds == lineFeedEnds, "a run says whether a line ends with LF alone");
    Check(run.OnlyLineFeedEnds == (lineFeedEnds && !crLfEnds),
          "a run says whether every line ends with LF alone");
    // The writer copies and cuts the lines between the empty lines it
    // leaves out.
    std::size_t from = 0;
    for (std::size_t k = 0; k <= run.EmptyInsideCount; ++k) {
      std::size_t to = k < run.EmptyInsideCount ? run.EmptyInside[k] : run.Lines.size();
      CheckExpansion(run.Lines.substr(from, to - from), false);
      CheckCut(run.Lines.substr(from, to - from));
      if (k < run.EmptyInsideCount) from = to + (run.Lines[to] == '\r' ? 2 : 1);
    }
    if (out) out->WritePlainLines(run);
    std::string_view line;
    if (!in->ReadLine(line)) break;
    take(line);
    CheckLineCut(line);
    wanted += std::string(line) + "\r\n";
    if (out) out->WriteLine(line);
  }
  Check(count == expected.size(), "no line is lost between runs and lines");
  CloseReader(std::move(in), Buffers());
  if (!out) return;
  out->Close(Buffers());
  std::string written;
  Check(ReadWholeFile(output, written), "the output can be read");
  Check(unlink(output.c_str()) == 0, "the output can be removed");
  Check(written == wanted, "runs and lines are written as the lines, each with CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  LineMark mark = MarkFor(size == 0 ? 0 : data[size - 1]);
  bool keepEmpty = size != 0 && data[size - 1] / 6 % 2 == 1;
  // 16 or 32 bytes at a time; only 16 where the processor has no AVX2.
  Scans.wide = ProcessorScansWide && (size == 0 || data[size - 1] % 2 == 0);
  CheckLines(0, bytes);
  CheckRuns(0, bytes, mark, keepEmpty, OutputFile());
  std::size_t shift = size == 0 ? 0 : data[0] % (size < 200 ? size + 1 : 200);
  CheckLines(ReadBufferSize - shift, bytes);
  CheckRuns(ReadBufferSize - shift, bytes, mark, keepEmpty, "");
  // The input itself as lines to copy, with room to read after it.
  std::string padded = bytes + std::string(128, '\n');
  CheckExpansion(std::string_view(padded).substr(0, size), size != 0 && data[0] % 2 == 0);
  return 0;
}
