// Tests of the line reader: the line end rules, lines across the read buffer,
// and counting the lines of a run of plain lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test_support.h"
#include "support.h"

namespace {

class LineReaderTest : public PlatformTest {
 protected:
  // Every line of a file holding bytes, as the reader gives them.
  std::vector<std::string> LinesOf(const std::string& bytes) {
    WriteFile("in.txt", bytes);
    int number = LowestFreeFileNumber(files_);
    OpenForReading(files_, listings_, number, "in.txt");
    std::vector<std::string> lines;
    std::string_view line;
    while (ReadLine(files_, number, line)) lines.emplace_back(line);
    EXPECT_FALSE(ReadLine(files_, number, line)) << "the end stays the end";
    CloseFileNumber(files_, number);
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

TEST(CountLineFeeds, CountsEveryLineFeedAtAnyLengthAndOffset) {
  // Long enough for the counters to be emptied more than once on the way.
  std::string text;
  for (std::size_t k = 0; text.size() < 3 * 255 * 16 + 100; ++k) {
    text += k % 7 == 0 ? "\n\n\n" : k % 3 == 0 ? "\tnop\r\n" : "x\r";
  }
  for (std::size_t start : {0, 1, 15, 17}) {
    for (std::size_t size : {0, 1, 15, 16, 17, 255 * 16, 255 * 16 + 1, 3 * 255 * 16}) {
      std::string_view part = std::string_view(text).substr(start, size);
      SCOPED_TRACE(testing::Message() << start << " " << size);
      EXPECT_EQ(static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')),
                CountLineFeeds(part));
    }
  }
  EXPECT_EQ(4080u, CountLineFeeds(std::string(4080, '\n')));  // each counter at 255
}

}  // namespace
