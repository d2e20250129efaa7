// Tests of the three command forms of the interpreter, carried out in-process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test_support.h"
#include "support.h"

namespace {

class InterpreterTest : public PlatformTest {};

TEST_F(InterpreterTest, IfExistFormAnswersForRegularFilesAndWritesNothing) {
  WriteFile("a.s", "");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  const std::vector<std::string> before = ListFiles();
  struct Case {
    const char* name;
    bool exists;
  };
  const Case kCases[] = {
      {"A.S", true},           // found case-insensitively
      {"\"SUB\\B.S\"", true},  // quotes removed, "\" separates
      {"MISSING.S", false},
      {"SUB", false},         // a directory is no file
      {"PIPE.S", false},      // nor is a FIFO
      {"A.S;RM A.S", false},  // a name with shell characters is only a name
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, ShellIfExists(listings_, c.name));
    EXPECT_EQ(before, ListFiles()) << "no file is written";
  }
  EXPECT_EQ("", ReadFile("a.s"));
}

// The answer is had without keeping anything open, however often it is asked.
TEST_F(InterpreterTest, IfExistFormHoldsNoDescriptor) {
  WriteFile("a.s", "");
  const std::size_t before = OpenDescriptors();
  for (int k = 0; k < 3000; ++k) {
    ASSERT_TRUE(ShellIfExists(listings_, "A.S"));
    ASSERT_FALSE(ShellIfExists(listings_, "B.S"));
  }
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_EQ(1, LowestFreeFileNumber(files_));
  EXPECT_EQ((std::vector<std::string>{"a.s"}), ListFiles());
}

TEST_F(InterpreterTest, CopyFormsCopyBytesExactly) {
  const std::string bytes = Bytes("A\r\n\0B\rC\nD\032E\377");
  WriteFile("$(touch x) `y`.s", bytes);
  WriteFile("taken.tmp", "mine");
  WriteFile("Out.s", "OLD");
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(files_, listings_, "\"$(TOUCH X) `Y`.S\"", "1.TMP"));
  EXPECT_EQ(bytes, ReadFile("1.TMP"));
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(files_, listings_, "MISSING.S", "2.TMP"));
  EXPECT_EQ("<missing>", ReadFile("2.TMP")) << "nothing is created for a missing source";
  EXPECT_EQ(Creation::NameTaken, ShellCopyIfExists(files_, listings_, "1.TMP", "taken.tmp"));
  EXPECT_EQ("mine", ReadFile("taken.tmp"));
  ShellCopy(listings_, "1.TMP", "OUT.S", "out.s");  // replaces the output found case-insensitively
  EXPECT_EQ(bytes, ReadFile("Out.s"));
  EXPECT_EQ((std::vector<std::string>{"$(touch x) `y`.s", "1.TMP", "Out.s", "taken.tmp"}),
            ListFiles());
}

// The copy is made in the kernel and kept open for reading it, which takes it
// as it stands; a copy never read is closed when the next one is made, or
// when the table goes.
TEST_F(InterpreterTest, CopyFormKeepsItsCopyOpenForReading) {
  WriteFile("long source.s", "A\r\nB\r\n");
  const std::size_t before = OpenDescriptors();
  {
    FileTable files;
    ASSERT_EQ(Creation::Made, ShellCopyIfExists(files, listings_, "\"LONG SOURCE.S\"", "1.TMP"));
    EXPECT_EQ(before + 1, OpenDescriptors());
    ASSERT_EQ(Creation::Made, ShellCopyIfExists(files, listings_, "\"LONG SOURCE.S\"", "2.TMP"));
    EXPECT_EQ(before + 1, OpenDescriptors()) << "the copy not read was closed";
    OpenForReading(files, listings_, 1, "2.TMP");
    EXPECT_EQ(before + 1, OpenDescriptors()) << "the copy is read as it was kept";
    std::string_view line;
    ASSERT_TRUE(ReadLine(files, 1, line));
    EXPECT_EQ("A", line);
    ASSERT_TRUE(ReadLine(files, 1, line));
    EXPECT_EQ("B", line);
    EXPECT_FALSE(ReadLine(files, 1, line));
    CloseFileNumber(files, 1);
    EXPECT_EQ(before, OpenDescriptors());
    ASSERT_EQ(Creation::Made, ShellCopyIfExists(files, listings_, "\"LONG SOURCE.S\"", "3.TMP"));
  }
  EXPECT_EQ(before, OpenDescriptors()) << "the table that went closed its copy";
  EXPECT_EQ("A\r\nB\r\n", ReadFile("3.TMP"));
}

}  // namespace
