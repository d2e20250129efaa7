// Tests of the file numbers: fresh temporaries, closing, independent tables,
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

#include "platform/platform.h"
#include "platform/platform_test_support.h"
#include "support.h"

namespace {

class FileTableTest : public PlatformTest {};

// A taken name comes back as a result, not as a Refusal, and the old content shows that the file
// was not emptied on the way.
TEST_F(FileTableTest, CreateForWritingNeverTakesAnExistingFile) {
  WriteFile("00000001.TMP", "mine");
  int number = LowestFreeFileNumber(files_);
  EXPECT_EQ(Creation::NameTaken, CreateForWriting(files_, number, "00000001.TMP"));
  EXPECT_EQ("mine", ReadFile("00000001.TMP"));
  EXPECT_EQ(number, LowestFreeFileNumber(files_)) << "nothing was opened";
}

// The line is never flushed by the test itself, so CloseAllFiles has to write out whatever still
// waits in the buffer.
TEST_F(FileTableTest, CloseAllFilesKeepsWhatWasWritten) {
  int number = LowestFreeFileNumber(files_);
  ASSERT_EQ(Creation::Made, CreateForWriting(files_, number, "out.txt"));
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
  // Counted before either table opens a file, so the count at the end matches only if both have
  // closed theirs.
  const std::size_t before = OpenDescriptors();
  {
    FileTable other;
    OpenForReading(files_, listings_, LowestFreeFileNumber(files_), "A.S");
    // Number 1 is already open in files_, which must not matter to the other table.
    EXPECT_EQ(1, LowestFreeFileNumber(other));
    OpenForReading(other, listings_, LowestFreeFileNumber(other), "B.S");
    ASSERT_EQ(Creation::Made, CreateForWriting(other, 2, "out.txt"));
    std::string_view a, b;
    // The reads alternate between the tables, A1, B1, A2, B2, so a buffer or position shared
    // between them would show as a wrong line.
    for (const char* expected : {"1", "2"}) {
      ASSERT_TRUE(ReadLine(files_, 1, a));
      ASSERT_TRUE(ReadLine(other, 1, b));
      EXPECT_EQ(std::string("A") + expected, a);
      EXPECT_EQ(std::string("B") + expected, b);
      WriteLine(other, 2, b);
    }
    CloseFileNumber(files_, 1);
    EXPECT_EQ(1, LowestFreeFileNumber(files_));
    // The other table still holds 1 for reading and 2 for writing, although number 1 was just
    // closed in files_.
    EXPECT_EQ(3, LowestFreeFileNumber(other));
  }
  // Nothing closed the other table's files by number: its destructor did, at the end of the block,
  // and wrote out the buffered lines as well.
  EXPECT_EQ(before, OpenDescriptors()) << "the table that went closed its files";
  EXPECT_EQ("B1\r\nB2\r\n", ReadFile("out.txt")) << "... keeping what was written";
}

// A refusal the program does not test for is thrown with what was tried, on
// which file, and the system's reason; nothing is left open or half made.
TEST_F(FileTableTest, RefusalsCarryTheirReason) {
  WriteFile("a.s", "A\r\n");
  WriteFile("sub/b.s", "");
  // No process has the FIFO open for writing, so an open for reading that blocked would hang the
  // test here.
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  // The system's own wording is asked for rather than spelled out, so the expected texts do not
  // depend on the C library's phrasing.
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    const char* what;
    std::function<void()> attempt;
    std::string reason;
  };
  // EINVAL for the directory and the FIFO is set by OpenForReading itself after fstat, while
  // EISDIR comes from the system, which refuses to open a directory for writing. Where a case
  // passes both a path and a typed name, the message must show the typed one: NoDir\Out.s, not
  // NODIR\OUT.S.
  const Case kCases[] = {
      {"open a directory", [&] { OpenForReading(files_, listings_, 1, "SUB"); },
       "Cannot open SUB: " + std::string(std::strerror(EINVAL)) + "."},
      {"open a FIFO", [&] { OpenForReading(files_, listings_, 1, "PIPE.S"); },
       "Cannot open PIPE.S: " + std::string(std::strerror(EINVAL)) + "."},
      {"create in a missing directory", [&] { CreateForWriting(files_, 1, "nodir/1.TMP"); },
       "Cannot create nodir/1.TMP: " + missing + "."},
      {"output in a missing directory",
       [&] { OpenOutputForWriting(files_, listings_, 1, "NODIR\\OUT.S", "NoDir\\Out.s"); },
       "Cannot create NoDir\\Out.s: " + missing + "."},
      {"output over a directory", [&] { OpenOutputForWriting(files_, listings_, 1, "SUB", "sub"); },
       "Cannot create sub: " + std::string(std::strerror(EISDIR)) + "."},
      {"copy from a missing file", [&] { ShellCopy(listings_, "NO.S", "OUT.S", "Out.s"); },
       "Cannot copy NO.S to Out.s: " + missing + "."},
      {"copy into a missing directory",
       [&] { ShellCopy(listings_, "A.S", "NODIR\\OUT.S", "NoDir\\Out.s"); },
       "Cannot copy A.S to NoDir\\Out.s: " + missing + "."},
      {"delete a missing file", [&] { DeleteFile("NO.S"); },
       "Cannot delete NO.S: " + missing + "."},
  };
  // Taken once the files, the directory and the FIFO are there, so that anything a refused attempt
  // adds or removes shows as a difference.
  const std::vector<std::string> before = ListFiles();
  const std::size_t descriptors = OpenDescriptors();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Stands in the failure message when an attempt returns without throwing.
    std::string reason = "<nothing thrown>";
    try {
      c.attempt();
    } catch (const Refusal& refusal) {
      reason = refusal.reason;
    }
    EXPECT_EQ(c.reason, reason);
    // Checked after each case, because the later ones use number 1 again and count on finding it
    // free.
    EXPECT_EQ(1, LowestFreeFileNumber(files_)) << "nothing was opened";
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_EQ(before, ListFiles()) << "nothing was made";
  }
}

// Only a directory that takes no new file lets a temporary be done without;
// one that is gone altogether ends the run.
TEST_F(FileTableTest, CreatingInARemovedDirectoryIsRefused) {
  ASSERT_EQ(0, mkdir("gone", 0755));
  ASSERT_EQ(0, chdir("gone"));
  // The directory is removed by its full path while it is still the working directory. Linux
  // allows this, and creating a file by a relative name then fails with ENOENT.
  ASSERT_EQ(0, rmdir((dir_ + "/gone").c_str()));
  // One reason serves both cases: the source of the copy exists, so it is the making of 1.TMP that
  // fails in each.
  const std::string reason = "Cannot create 1.TMP: " + std::string(std::strerror(ENOENT)) + ".";
  struct Case {
    const char* what;
    std::function<void()> attempt;
  };
  const Case kCases[] = {
      {"a temporary to write", [&] { CreateForWriting(files_, 1, "1.TMP"); }},
      {"a copy of a source", [&] { ShellCopyIfExists(files_, listings_, dir_ + "/a.s", "1.TMP"); }},
  };
  // Written by full path, since a relative name would land in the removed directory.
  WriteFile(dir_ + "/a.s", "A\r\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    try {
      c.attempt();
      // Reached only when the attempt returns. The failure is not fatal, so the other case and the
      // change back to dir_ still run.
      ADD_FAILURE() << "no refusal";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(reason, refusal.reason);
    }
    EXPECT_EQ(1, LowestFreeFileNumber(files_));
  }
  // Goes back to a directory that exists, so that relative names work again after this test.
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

}  // namespace
