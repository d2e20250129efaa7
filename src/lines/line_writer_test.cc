// Tests of the line writer: CR LF after each line, long lines written whole,
// and runs of plain lines written with CR LF line ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "scan/scan.h"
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

// The plain way: a CR put in front of every LF that no CR stands before.
std::string WithCrLf(std::string_view lines, bool crBefore) {
  std::string result;
  for (char c : lines) {
    if (c == '\n' && !crBefore) result += '\r';
    result += c;
    crBefore = c == '\r';
  }
  return result;
}

// Every piece of a text of CR, LF and other bytes, 16 and 32 bytes at a
// time: pieces of any length from any offset (so CR and LF fall on every
// place in a block and on both sides of its edges), and bytes after the piece
// that must not be judged.
TEST(ExpandLineFeeds, PutsCrBeforeEachLoneLineFeed) {
  std::mt19937 random(5);
  std::string text;
  for (int k = 0; k < 700; ++k) text += "ab\r\n\n"[random() % 5];
  const std::string trap(128, '\n');  // read past the end, never copied
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  for (bool wide : ways) {
    for (std::size_t start : {0, 1, 63, 64, 65, 200}) {
      for (std::size_t size = 0; start + size <= 500; size += size < 140 ? 1 : 37) {
        std::string piece = text.substr(start, size) + trap;
        bool crBefore = start > 0 && text[start - 1] == '\r';
        std::string copy(2 * size + 64, '?');
        char* end = ExpandLineFeeds(piece.data(), size, crBefore, wide, copy.data());
        copy.resize(static_cast<std::size_t>(end - copy.data()));
        std::string expected = WithCrLf(std::string_view(piece).substr(0, size), crBefore);
        ASSERT_EQ(expected, copy) << "wide " << wide << " start " << start << " size " << size;
      }
    }
  }
}

// Lines without CR, every LF given its CR, from every offset and at every
// length, as above.
TEST(ExpandEveryLineFeed, PutsCrBeforeEveryLineFeed) {
  std::mt19937 random(6);
  std::string text;
  for (int k = 0; k < 700; ++k) text += "ab\n"[random() % 3];
  const std::string trap(128, '\n');
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  for (bool wide : ways) {
    for (std::size_t start : {0, 1, 63, 64, 65, 200}) {
      for (std::size_t size = 0; start + size <= 500; size += size < 140 ? 1 : 37) {
        std::string piece = text.substr(start, size) + trap;
        std::string copy(2 * size + 64, '?');
        char* end = ExpandEveryLineFeed(piece.data(), size, wide, copy.data());
        copy.resize(static_cast<std::size_t>(end - copy.data()));
        std::string expected = WithCrLf(std::string_view(piece).substr(0, size), false);
        ASSERT_EQ(expected, copy) << "wide " << wide << " start " << start << " size " << size;
      }
    }
  }
}

// Runs of lines (CR LF and LF, some empty) from every offset: the copy leaves
// out exactly the empty lines noted, alone, in rows, and at the run's ends.
TEST(CopyWithoutEmptyLines, LeavesOutTheEmptyLinesNoted) {
  std::mt19937 random(7);
  static const char* const kLines[] = {"\r\n", "\n", "ab\r\n", "a\n",
                                       "abcdefghijklmnopqrstuvwxyz\r\n"};
  std::string text;
  while (text.size() < 700) text += kLines[random() % 5];
  const std::string trap(128, '\n');
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  for (bool wide : ways) {
    for (std::size_t start = 0; start < 200; start = text.find('\n', start) + 1) {
      std::size_t size = text.rfind('\n', start + 500) + 1 - start;
      std::string piece = text.substr(start, size) + trap;
      std::vector<std::uint32_t> empty;
      std::string expected;
      for (std::size_t at = 0; at < size;) {
        std::size_t next = piece.find('\n', at) + 1;
        bool isEmpty = piece[at] == '\n' || (piece[at] == '\r' && next == at + 2);
        if (isEmpty) empty.push_back(static_cast<std::uint32_t>(at));
        if (!isEmpty) expected += piece.substr(at, next - at);
        at = next;
      }
      std::string copy(size + 64, '?');
      char* end =
          CopyWithoutEmptyLines(piece.data(), size, empty.data(), empty.size(), wide, copy.data());
      copy.resize(static_cast<std::size_t>(end - copy.data()));
      ASSERT_EQ(expected, copy) << "wide " << wide << " start " << start;
    }
  }
}

// Small mode's cut the plain way, one line at a time: the line up to its
// first ";" outside double quotes, spaces in front of the cut removed when the
// line holds a ";" anywhere; a line left empty is dropped, the others end
// with CR LF.
std::string CutPlainly(std::string_view lines) {
  std::string result;
  while (!lines.empty()) {
    std::size_t lineFeed = lines.find('\n');
    std::string_view line = lines.substr(0, lineFeed);
    lines.remove_prefix(lineFeed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string text;
    bool inQuotes = false;
    for (char c : line) {
      if (c == ';' && !inQuotes) break;
      if (c == '"') inQuotes = !inQuotes;
      text += c;
    }
    if (line.find(';') != std::string_view::npos) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    if (!text.empty()) result += text + "\r\n";
  }
  return result;
}

// Lines of blanks, tabs, letters, ";" and double quotes with both line ends,
// cut 16 and 32 bytes at a time from every offset and in every length that
// ends at a line end, with bytes after them that must not be judged: every
// mark falls on every place of a block and on both sides of its edges.
TEST(CutComments, CutsEachLineAsTheLineRuleSays) {
  std::mt19937 random(11);
  std::string text;
  while (text.size() < 1500) {
    std::size_t length = 1 + random() % (random() % 4 == 0 ? 150 : 12);
    for (std::size_t k = 0; k < length; ++k) text += "ab  \t;\""[random() % 7];
    text += random() % 2 ? "\n" : "\r\n";
  }
  const std::string trap(128, ';');  // read past the end, never copied
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  for (bool wide : ways) {
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
      for (std::size_t end = start; end < text.size() && end < start + 400;
           end = text.find('\n', end) + 1) {
        std::size_t size = end - start;
        std::string piece = text.substr(start, size) + trap;
        std::string copy(size * 3 / 2 + 64, '?');
        char* cut = CutComments(piece.data(), size, wide, copy.data());
        copy.resize(static_cast<std::size_t>(cut - copy.data()));
        ASSERT_EQ(CutPlainly(text.substr(start, size)), copy)
            << "wide " << wide << " start " << start << " size " << size;
      }
    }
  }
}

TEST(LengthWithoutComment, CutsOneLineAsARunsLinesAreCut) {
  std::string scratch;
  for (std::string line : {"", ";", "  ;x", "a \t ;x", "\"a;b\"  ", "a\"b;c  ", "abc  "}) {
    SCOPED_TRACE(line);
    std::string expected = CutPlainly(line + "\n");
    if (!expected.empty()) expected.resize(expected.size() - 2);
    EXPECT_EQ(expected.size(), LengthWithoutComment(line, scratch));
  }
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
