// Tests of comparing what a run writes with an existing output: where the two
// first differ, and the line shown for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "scan/scan.h"
#include "support.h"

namespace {

class ComparedOutputTest : public PlatformTest {
 protected:
  // Writes lines (each with CR LF, as WriteLine ends them) to the file out.s
  // holding onDisk, and compares.
  Difference Compare(const std::string& onDisk, const std::vector<std::string>& lines) {
    WriteFile("out.s", onDisk);
    int number = LowestFreeFileNumber(files_);
    EXPECT_TRUE(OpenForComparing(files_, number, "out.s", "out.s"));
    for (const std::string& line : lines) WriteLine(files_, number, line);
    Difference difference = FinishComparing(files_, number);
    EXPECT_EQ(ReadFile("out.s"), onDisk) << "comparing changes nothing";
    return difference;
  }
};

TEST_F(ComparedOutputTest, FindsTheFirstLineThatDiffers) {
  struct Case {
    const char* what;
    std::string onDisk;
    std::vector<std::string> written;
    std::uint64_t line;  // 0: the same bytes
    bool inFile, written_;
    std::string fileText, writtenText;
  };
  const std::vector<Case> cases = {
      {"the same bytes", "a\r\nb\r\n", {"a", "b"}, 0, false, false, "", ""},
      {"nothing on either side", "", {}, 0, false, false, "", ""},
      {"a byte inside a line",
       "a\r\n\tmove.w\t#50,d0\r\nc\r\n",
       {"a", "\tmove.w\t#60,d0", "c"},
       2,
       true,
       true,
       "\tmove.w\t#50,d0",
       "\tmove.w\t#60,d0"},
      {"more lines in the file", "a\r\nb\r\n", {"a"}, 2, true, false, "b", ""},
      {"fewer lines in the file", "a\r\n", {"a", "b"}, 2, false, true, "", "b"},
      {"an empty file", "", {"a"}, 1, false, true, "", "a"},
      {"a line that goes on in the file", "ab\r\n", {"a"}, 1, true, true, "ab", "a"},
      {"LF alone in the file", "a\nb\n", {"a", "b"}, 1, true, true, "a", "a"},
      {"no line end at the file's end", "a\r\nb", {"a", "b"}, 2, true, true, "b", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Difference difference = Compare(c.onDisk, c.written);
    EXPECT_EQ(difference.Found, c.line != 0);
    if (c.line == 0) continue;
    EXPECT_EQ(difference.Line, c.line);
    EXPECT_EQ(difference.InFile, c.inFile);
    EXPECT_EQ(difference.Written, c.written_);
    EXPECT_EQ(difference.FileText, c.fileText);
    EXPECT_EQ(difference.WrittenText, c.writtenText);
  }
}

// A difference far into the output, past what one buffer holds, is found at
// its line; of a long line only the part around the difference is shown.
TEST_F(ComparedOutputTest, ShowsPartOfALongLineFarIn) {
  std::vector<std::string> lines(70000, "\tnop ; filler");
  lines.push_back(std::string(1000, 'x') + "A" + std::string(1000, 'y'));
  std::string onDisk;
  for (const std::string& line : lines) onDisk += line + "\r\n";
  lines.back()[1000] = 'B';
  Difference difference = Compare(onDisk, lines);
  ASSERT_TRUE(difference.Found);
  EXPECT_EQ(difference.Line, 70001u);
  EXPECT_EQ(difference.FileText, "..." + std::string(LineContext, 'x') + "A" +
                                     std::string(LineContext - 1, 'y') + "...");
  EXPECT_EQ(difference.WrittenText, "..." + std::string(LineContext, 'x') + "B" +
                                        std::string(LineContext - 1, 'y') + "...");
}

// Runs of plain lines large enough to go out unbuffered are compared too.
TEST_F(ComparedOutputTest, ComparesRunsWrittenStraightThrough) {
  std::string run;
  while (run.size() < 3 * ReadBufferSize) run += "\tmove.l\td0,d1\r\n";
  WriteFile("in.s", run);
  std::string onDisk = run;
  onDisk[2 * ReadBufferSize] = '!';
  WriteFile("out.s", onDisk);
  int in = LowestFreeFileNumber(files_);
  ASSERT_TRUE(OpenForReading(files_, in, ResolveName(listings_, "in.s"), "in.s"));
  int out = LowestFreeFileNumber(files_);
  ASSERT_TRUE(OpenForComparing(files_, out, "out.s", "out.s"));
  for (std::string_view line;;) {
    WritePlainLines(files_, out, ReadPlainLines(files_, in, LineMark::None, false));
    if (!ReadLine(files_, in, line)) break;
    WriteLine(files_, out, line);
  }
  CloseFileNumber(files_, in);
  Difference difference = FinishComparing(files_, out);
  ASSERT_TRUE(difference.Found);
  EXPECT_EQ(difference.Line, 1 + 2 * ReadBufferSize / 15);
}

TEST_F(ComparedOutputTest, ComparesOnlyWithARegularFile) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  int number = LowestFreeFileNumber(files_);
  EXPECT_FALSE(OpenForComparing(files_, number, "missing.s", "missing.s"));
  EXPECT_FALSE(OpenForComparing(files_, number, "sub", "sub"));
  EXPECT_FALSE(OpenForComparing(files_, number, "missing/out.s", "missing/out.s"));
  EXPECT_EQ(LowestFreeFileNumber(files_), number) << "nothing is left open";
}

}  // namespace
