// Tests of comparing what a run writes with an existing output: where the two
// first differ, and the line shown for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "scan/scan.h"
#include "support.h"

namespace {

class ComparedOutputTest : public LinesTest {
 protected:
  // Writes lines (each with CR LF, as WriteLine ends them) to the file out.s
  // holding onDisk, and compares.
  Difference Compare(const std::string& onDisk, const std::vector<std::string>& lines) {
    WriteFile("out.s", onDisk);
    std::unique_ptr<LineWriter> out = OpenForComparing("out.s", "out.s", scans_, buffers_);
    EXPECT_TRUE(out);
    if (!out) return {};
    for (const std::string& line : lines) out->WriteLine(line);
    Difference difference = out->FinishComparing(buffers_);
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
  std::unique_ptr<LineReader> in = Read("in.s");
  ASSERT_TRUE(in);
  std::unique_ptr<LineWriter> out = OpenForComparing("out.s", "out.s", scans_, buffers_);
  ASSERT_TRUE(out);
  for (std::string_view line;;) {
    out->WritePlainLines(in->ReadPlainLines(LineMark::None, false));
    if (!in->ReadLine(line)) break;
    out->WriteLine(line);
  }
  CloseReader(std::move(in), buffers_);
  Difference difference = out->FinishComparing(buffers_);
  ASSERT_TRUE(difference.Found);
  EXPECT_EQ(difference.Line, 1 + 2 * ReadBufferSize / 15);
}

TEST_F(ComparedOutputTest, ComparesOnlyWithARegularFile) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  const std::size_t descriptors = OpenDescriptors();
  for (const char* path : {"missing.s", "sub", "missing/out.s"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OpenForComparing(path, path, scans_, buffers_));
    EXPECT_EQ(descriptors, OpenDescriptors()) << "nothing is left open";
  }
}

}  // namespace
