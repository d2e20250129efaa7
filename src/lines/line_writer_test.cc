// Tests of the line writer: CR LF after each line, long lines written whole,
// and runs of plain lines written with CR LF line ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "scan/scan.h"
#include "scan/scan_test_support.h"
#include "support.h"

namespace {

class LineWriterTest : public LinesTest {};

TEST_F(LineWriterTest, WriteLineAddsCrLfAndWritesLongLinesWhole) {
  const std::vector<std::string> lines = {
      "A",
      "",
      "B\tC  ",
      std::string(ReadBufferSize - 2, 'f'),  // exactly fills the buffer with its line end
      std::string(ReadBufferSize - 1, 'g'),
      std::string(ReadBufferSize, 'h'),
      std::string(3 * ReadBufferSize, 'i'),
      Bytes("\0Z\032"),
  };
  std::unique_ptr<LineWriter> out = Write("out.txt");
  for (const std::string& line : lines) out->WriteLine(line);
  out->Close(buffers_);
  EXPECT_TRUE(ReadFile("out.txt") == CrLf(lines)) << "the written bytes differ";
}

// Runs as they come from the reader (with readable bytes after them) written
// after some bytes already held, so that the pieces the copy is made in end
// on every side of a CR LF; large runs, once copied and once written from
// where they lie, both ways.
TEST_F(LineWriterTest, WritePlainLinesWritesEveryLineEndAsCrLf) {
  // As long as a run can be: the read buffer less its last block.
  std::string lines, crLfLines, lfLines;
  for (std::size_t k = 0; crLfLines.size() < ReadBufferSize - 100; ++k) {
    std::string text(k % 7 + 1, static_cast<char>('a' + k % 26));
    lines += text + (k % 3 == 0 ? "\n" : "\r\n");
    crLfLines += text + "\r\n";
    lfLines += text + "\n";
  }
  struct Case {
    const char* what;
    std::string run;
    bool lineFeedEnds;
    bool onlyLineFeedEnds;
  };
  const Case kCases[] = {
      {"mixed", lines, true, false},
      {"CR LF", crLfLines, false, false},
      {"LF", lfLines, true, true},
      {"small mixed", lines.substr(0, 1000), true, false},
      {"small CR LF", crLfLines.substr(0, 1000), false, false},
      {"small LF", lfLines.substr(0, 1000), true, true},
  };
  for (const Case& c : kCases) {
    for (std::size_t held = 0; held < 12; ++held) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << held << " bytes held");
      std::unique_ptr<LineWriter> out = Write("out.txt");
      const std::string before(ReadBufferSize - 5000 + held, 'h');
      out->WriteLines(before);
      std::string buffer = c.run + std::string(128, '\n');
      PlainRun run;
      run.Lines = std::string_view(buffer).substr(0, c.run.size());
      run.LineFeedEnds = c.lineFeedEnds;
      run.OnlyLineFeedEnds = c.onlyLineFeedEnds;
      out->WritePlainLines(run);
      out->WritePlainLines(run);
      out->Close(buffers_);
      std::string expected = WithCrLf(c.run, false);
      EXPECT_TRUE(ReadFile("out.txt") == before + expected + expected)
          << "the written bytes differ";
      ASSERT_EQ(0, unlink("out.txt"));
    }
  }
}

// Runs written in small mode's shape after some bytes already held, so that
// the pieces they are cut in end anywhere in the buffer: the pieces end at
// line ends, blanks in front of a cut are dropped even where a piece began
// after them, and a line longer than the buffer is cut whole.
TEST_F(LineWriterTest, WriteLinesWithoutCommentsCutsAcrossPieces) {
  std::string lines;
  for (std::size_t k = 0; lines.size() < ReadBufferSize - 100; ++k) {
    std::string text(k % 9, static_cast<char>('a' + k % 26));
    text += std::string(k % 4, ' ') + (k % 3 == 0 ? "; remark" : k % 5 == 0 ? "\"q;\"  " : "");
    lines += text + (k % 2 == 0 ? "\n" : "\r\n");
  }
  std::string longLine = std::string(ReadBufferSize, 'x') + "   ; remark\n";
  for (const std::string& run : {lines, longLine, lines.substr(0, lines.find('\n', 3000) + 1)}) {
    for (std::size_t held : {0, 1, 7, 5000, 130000}) {
      SCOPED_TRACE(testing::Message() << run.size() << " bytes, " << held << " bytes held");
      std::unique_ptr<LineWriter> out = Write("out.txt");
      const std::string before(held, 'h');
      out->WriteLines(before);
      std::string buffer = run + std::string(128, '\n');
      PlainRun plain;
      plain.Lines = std::string_view(buffer).substr(0, run.size());
      out->WriteLinesWithoutComments(plain);
      out->Close(buffers_);
      EXPECT_TRUE(ReadFile("out.txt") == before + CutPlainly(run)) << "the written bytes differ";
      ASSERT_EQ(0, unlink("out.txt"));
    }
  }
}

}  // namespace
