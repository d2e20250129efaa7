// Tests of the line reader: the line end rules, lines across the read buffer,
// and runs of plain lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "scan/scan.h"
#include "support.h"

namespace {

class LineReaderTest : public LinesTest {
 protected:
  // Every line of a file holding bytes, as the reader gives them.
  std::vector<std::string> LinesOf(const std::string& bytes) {
    WriteFile("in.txt", bytes);
    std::unique_ptr<LineReader> in = Read("in.txt");
    std::vector<std::string> lines;
    std::string_view line;
    while (in->ReadLine(line)) lines.emplace_back(line);
    EXPECT_FALSE(in->ReadLine(line)) << "the end stays the end";
    CloseReader(std::move(in), buffers_);
    return lines;
  }
};

TEST_F(LineReaderTest, ReadLineFollowsTheLineEndRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"", {}},                                         // an empty file has no lines
      {Bytes("A\r\nB\r\n"), {"A", "B"}},                // CR LF
      {Bytes("A\rB\r"), {"A", "B"}},                    // lone CR
      {Bytes("A\nB\n"), {"A", "B"}},                    // lone LF
      {Bytes("A\r\nB"), {"A", "B"}},                    // last line without a line end
      {Bytes("A\r\n"), {"A"}},                          // no empty line after the last end
      {Bytes("\r\n\r\nA\r\n\r\n"), {"", "", "A", ""}},  // empty lines kept
      {Bytes("\r"), {""}},
      {Bytes("\n"), {""}},
      {Bytes("A\n\rB"), {"A", "", "B"}},  // LF CR is two line ends
      {Bytes("A\r\rB"), {"A", "", "B"}},
      {Bytes("A\r\n\nB"), {"A", "", "B"}},
      {Bytes("A\r\0\nB"), {"A", "B"}},  // CR NUL LF is one line end
      {Bytes("A\r\0\0\nB\0"), {"A", "B"}},
      {Bytes("A\0B\0\r\nC"), {"AB", "C"}},  // NUL dropped inside a line
      {Bytes("\0A"), {"A"}},                // ... and before one
      {Bytes("\0\0"), {}},                  // NULs alone make no line
      {Bytes("A\r\0"), {"A"}},
      {Bytes("A\032B\r\n"), {"A"}},  // Ctrl-Z ends the file
      {Bytes("A\0B\032C"), {"AB"}},  // ... also after a NUL
      {Bytes("\032A\r\n"), {}},      // ... also as the first byte
      {Bytes("A\r\n\032B"), {"A"}},
      {Bytes("A\r\032\nB"), {"A"}},
      {Bytes("A\tB  \377\r\n"), {"A\tB  \377"}},  // other bytes kept as they are
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, LinesOf(c.bytes));
  }
}

TEST_F(LineReaderTest, ReadLineAcrossTheReadBuffer) {
  const std::string longLine(ReadBufferSize + 1000, 'x');
  const std::string filler(ReadBufferSize - 1, 'a');  // its line end straddles the boundary
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"a line longer than the buffer", longLine + "\r\nB", {longLine, "B"}},
      {"a line longer than the buffer, no line end", "A\r\n" + longLine, {"A", longLine}},
      {"CR LF split by the boundary", filler + "\r\nB\r\n", {filler, "B"}},
      {"CR NUL LF split by the boundary", filler + Bytes("\r\0\nB"), {filler, "B"}},
      {"a NUL at the boundary", filler + Bytes("\0") + "b\r\nC", {filler + "b", "C"}},
      {"a long line holding a NUL", "y" + Bytes("\0") + longLine, {"y" + longLine}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, LinesOf(c.bytes));
  }
}

// Reading as the main loop reads: runs of plain lines as long as there are
// any, then one line by the line rules. Each step is noted: "2 empty" for
// empty lines passed over, "run ..." or "LF run ..." (some line of it ends
// with LF alone) for a run, "line ..." for a line of ReadLine, "~" for the
// filler line that ends every file here. The filler makes the file long
// enough for whole blocks of 64 bytes to be judged. The first line of a file
// always comes from ReadLine, which makes the first read; here it is a line
// "~", left out of the steps.
class PlainRunReaderTest : public LineReaderTest {
 protected:
  std::vector<std::string> StepsOf(const std::string& bytes, LineMark mark) {
    const std::string filler(130, '~');
    WriteFile("in.txt", "~\n" + bytes + filler);
    std::unique_ptr<LineReader> in = Read("in.txt");
    std::vector<std::string> steps;
    for (;;) {
      PlainRun run;
      do {
        run = in->ReadPlainLines(mark, false);
        if (run.EmptyLines != 0) steps.push_back(std::to_string(run.EmptyLines) + " empty");
        if (!run.Lines.empty())
          steps.push_back((run.LineFeedEnds ? "LF run " : "run ") + std::string(run.Lines));
      } while (!run.Lines.empty());
      std::string_view line;
      if (!in->ReadLine(line)) break;
      steps.push_back(line == filler || line == "~" ? "~" : "line " + std::string(line));
    }
    CloseReader(std::move(in), buffers_);
    EXPECT_EQ("~", steps.front()) << "the first line comes from ReadLine";
    steps.erase(steps.begin());
    return steps;
  }
};

TEST_F(PlainRunReaderTest, RunsHoldLinesEndingWithCrLfOrLf) {
  struct Case {
    std::string bytes;
    LineMark mark;
    std::vector<std::string> steps;
  };
  const Case kCases[] = {
      {Bytes("A\r\nB\r\n"), LineMark::None, {"run A\r\nB\r\n", "~"}},
      {Bytes("A\nB\n"), LineMark::None, {"LF run A\nB\n", "~"}},
      {Bytes("A\r\nB\nC\r\n"), LineMark::None, {"LF run A\r\nB\nC\r\n", "~"}},  // mixed
      // Empty lines of either kind, in front of a run and inside one.
      {Bytes("\n\r\n\nA\n"), LineMark::None, {"3 empty", "LF run A\n", "~"}},
      {Bytes("A\n\nB\r\n\r\nC\r\n"),
       LineMark::None,
       {"LF run A\n", "1 empty", "run B\r\n", "1 empty", "run C\r\n", "~"}},
      // A lone CR, alone or in front of an LF or a CR LF, takes the line-by-line path.
      {Bytes("A\nB\rC\n"), LineMark::None, {"LF run A\n", "line B", "LF run C\n", "~"}},
      {Bytes("A\r\r\nB\n"), LineMark::None, {"line A", "1 empty", "LF run B\n", "~"}},
      {Bytes("A\n\rB\n"), LineMark::None, {"LF run A\n", "line ", "LF run B\n", "~"}},
      {Bytes("A\r\rB\r\n"), LineMark::None, {"line A", "line ", "run B\r\n", "~"}},
      // NUL, CR NUL LF, the marks and Ctrl-Z as before.
      {Bytes("A\nB\0C\nD\n"), LineMark::None, {"LF run A\n", "line BC", "LF run D\n", "~"}},
      {Bytes("A\r\0\nB\n"), LineMark::None, {"line A", "line B", "~"}},
      {Bytes("A\n;#X\nB\n"), LineMark::Directive, {"LF run A\n", "line ;#X", "LF run B\n", "~"}},
      {Bytes("A\n;X\r\nB\n"), LineMark::Semicolon, {"LF run A\n", "line ;X", "LF run B\n", "~"}},
      {Bytes("A\nB\032C\n"), LineMark::None, {"LF run A\n", "line B"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.steps, StepsOf(c.bytes, c.mark));
  }
}

// Long files of LF and mixed lines with empty lines, long lines and lone CRs
// placed around the ends of reads and blocks: runs, the empty lines they pass
// over and the lines of ReadLine together are the lines of the file, a run
// says LF exactly when one of its lines ends with LF alone (and LF only when
// every one does), and the plain
// lines go by in runs. Runs that may hold empty lines note exactly the empty
// lines they hold.
TEST_F(PlainRunReaderTest, RunsAndLinesGiveEveryLineAcrossReads) {
  std::string lfLines, mixedLines;
  for (std::size_t k = 0; lfLines.size() < 3 * ReadBufferSize; ++k) {
    std::string text = k % 97 == 0 ? std::string(k % 300, 'w') : "\tmove.l\td" + std::to_string(k);
    lfLines += text + "\n";
    mixedLines += text + (k % 3 == 0 ? "\n" : "\r\n");
  }
  const std::string longLine(ReadBufferSize + 10, 'y');
  struct Case {
    std::string what;
    std::string bytes;
    std::size_t lineRoad;  // bytes of lines too long for a run
  };
  std::vector<Case> cases = {
      {"LF lines", lfLines, 0},
      {"mixed lines", mixedLines, 0},
      {"a line longer than the buffer", lfLines.substr(0, 1000) + longLine + "\n" + lfLines,
       longLine.size()},
  };
  // Line ends that stop a run, at the ends of a read and of a block.
  for (std::size_t at : {ReadBufferSize - 1, ReadBufferSize, ReadBufferSize + 1, std::size_t{6399},
                         std::size_t{6400}, std::size_t{6401}}) {
    for (const char* end : {"\n\n", "\r\n\n", "\r", "\n\r", "\r\r\n"}) {
      std::string bytes = lfLines;
      bytes.insert(at, end);
      cases.push_back({testing::PrintToString(end) + " at " + std::to_string(at), bytes, 0});
    }
  }
  for (const Case& c : cases) {
    for (bool keepEmpty : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (keepEmpty ? ", empty lines kept" : ""));
      WriteFile("in.txt", c.bytes);
      std::unique_ptr<LineReader> in = Read("in.txt");
      std::vector<std::string> lines;
      std::size_t runBytes = 0;
      for (;;) {
        PlainRun run;
        do {
          run = in->ReadPlainLines(LineMark::None, keepEmpty);
          lines.insert(lines.end(), run.EmptyLines, "");
          runBytes += run.Lines.size();
          bool lineFeedEnds = false, crLfEnds = false;
          std::vector<std::size_t> empty;
          for (std::string_view rest = run.Lines; !rest.empty();) {
            std::size_t end = rest.find('\n');
            ASSERT_NE(std::string_view::npos, end) << "a run holds whole lines";
            bool crLf = end > 0 && rest[end - 1] == '\r';
            lineFeedEnds = lineFeedEnds || !crLf;
            crLfEnds = crLfEnds || crLf;
            lines.emplace_back(rest.substr(0, crLf ? end - 1 : end));
            if (lines.back().empty()) empty.push_back(rest.data() - run.Lines.data());
            rest.remove_prefix(end + 1);
          }
          EXPECT_EQ(lineFeedEnds, run.LineFeedEnds);
          EXPECT_EQ(lineFeedEnds && !crLfEnds, run.OnlyLineFeedEnds);
          EXPECT_EQ(empty, std::vector<std::size_t>(run.EmptyInside,
                                                    run.EmptyInside + run.EmptyInsideCount));
          if (!keepEmpty) {
            EXPECT_TRUE(empty.empty());
          }
        } while (!run.Lines.empty());
        std::string_view line;
        if (!in->ReadLine(line)) break;
        lines.emplace_back(line);
      }
      CloseReader(std::move(in), buffers_);
      EXPECT_TRUE(lines == LinesOf(c.bytes)) << "the lines differ";
      EXPECT_GT(runBytes + c.lineRoad, c.bytes.size() * 9 / 10) << "plain lines go by in runs";
    }
  }
}

}  // namespace
