// Tests of the file numbers: closing, independent tables,
// and the refusals of the file system thrown with their reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

class FileTableTest : public PlatformTest {};

TEST_F(FileTableTest, CloseAllFilesKeepsWhatWasWritten) {
  int number = LowestFreeFileNumber(files_);
  OpenOutputForWriting(files_, number, "out.txt", "out.txt");
  WriteLine(files_, number, "A");
  CloseAllFiles(files_);
  EXPECT_EQ("A\r\n", ReadFile("out.txt"));
  EXPECT_EQ(number, LowestFreeFileNumber(files_));
}

// The numbers of one table are nobody else's: two tables number from 1 each,
// read their own files, and a table that goes closes what it still holds.
TEST_F(FileTableTest, FileTablesAreIndependentValues) {
  WriteFile("a.s", "A1\r\nA2\r\n");
  WriteFile("b.s", "B1\r\nB2\r\n");
  const std::size_t before = OpenDescriptors();
  {
    FileTable other;
    OpenForReading(files_, LowestFreeFileNumber(files_), ResolveName(listings_, "A.S"), "A.S");
    EXPECT_EQ(1, LowestFreeFileNumber(other));
    OpenForReading(other, LowestFreeFileNumber(other), ResolveName(listings_, "B.S"), "B.S");
    OpenOutputForWriting(other, 2, "out.txt", "out.txt");
    std::string_view a, b;
    for (const char* expected : {"1", "2"}) {
      ASSERT_TRUE(ReadLine(files_, 1, a));
      ASSERT_TRUE(ReadLine(other, 1, b));
      EXPECT_EQ(std::string("A") + expected, a);
      EXPECT_EQ(std::string("B") + expected, b);
      WriteLine(other, 2, b);
    }
    CloseFileNumber(files_, 1);
    EXPECT_EQ(1, LowestFreeFileNumber(files_));
    EXPECT_EQ(3, LowestFreeFileNumber(other));
  }
  EXPECT_EQ(before, OpenDescriptors()) << "the table that went closed its files";
  EXPECT_EQ("B1\r\nB2\r\n", ReadFile("out.txt")) << "... keeping what was written";
}

// A refusal the program does not test for is thrown with what was tried, on
// which file, and the system's reason; nothing is left open or half made.
TEST_F(FileTableTest, RefusalsCarryTheirReason) {
  WriteFile("a.s", "A\r\n");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    const char* what;
    std::function<void()> attempt;
    std::string reason;
  };
  const Case kCases[] = {
      {"open a directory", [&] { OpenForReading(files_, 1, ResolveName(listings_, "SUB"), "SUB"); },
       "Cannot open SUB: " + std::string(std::strerror(EINVAL)) + "."},
      {"open a FIFO",
       [&] { OpenForReading(files_, 1, ResolveName(listings_, "PIPE.S"), "PIPE.S"); },
       "Cannot open PIPE.S: " + std::string(std::strerror(EINVAL)) + "."},
      {"output in a missing directory",
       [&] { OpenOutputForWriting(files_, 1, "nodir/out.s", "NoDir\\Out.s"); },
       "Cannot create NoDir\\Out.s: " + missing + "."},
      {"output over a directory", [&] { OpenOutputForWriting(files_, 1, "sub", "SUB"); },
       "Cannot create SUB: " + std::string(std::strerror(EISDIR)) + "."},
      {"output to a FIFO nobody reads",
       [&] { OpenOutputForWriting(files_, 1, "pipe.s", "PIPE.S"); },
       "Cannot create PIPE.S: no program is reading this FIFO."},
  };
  const std::vector<std::string> before = ListFiles();
  const std::size_t descriptors = OpenDescriptors();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reason, RefusalOf(c.attempt));
    EXPECT_EQ(1, LowestFreeFileNumber(files_)) << "nothing was opened";
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_EQ(before, ListFiles()) << "nothing was made";
  }
}

}  // namespace
