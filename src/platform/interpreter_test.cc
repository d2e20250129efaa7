// Tests of the three command forms of the interpreter, carried out in-process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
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
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(listings_, "\"$(TOUCH X) `Y`.S\"", "1.TMP"));
  EXPECT_EQ(bytes, ReadFile("1.TMP"));
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(listings_, "MISSING.S", "2.TMP"));
  EXPECT_EQ("<missing>", ReadFile("2.TMP")) << "nothing is created for a missing source";
  EXPECT_EQ(Creation::NameTaken, ShellCopyIfExists(listings_, "1.TMP", "taken.tmp"));
  EXPECT_EQ("mine", ReadFile("taken.tmp"));
  ShellCopy(listings_, "1.TMP", "OUT.S", "out.s");  // replaces the output found case-insensitively
  EXPECT_EQ(bytes, ReadFile("Out.s"));
  EXPECT_EQ((std::vector<std::string>{"$(touch x) `y`.s", "1.TMP", "Out.s", "taken.tmp"}),
            ListFiles());
}

}  // namespace
