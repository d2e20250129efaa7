// Tests of the interpreter's existence test, carried out in-process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/file_access_test_support.h"
#include "files/names.h"
#include "support.h"

namespace {

class InterpreterTest : public ListingsTest {};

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
    EXPECT_EQ(c.exists, IsRegularFile(listings_, c.name));
    EXPECT_EQ(before, ListFiles()) << "no file is written";
  }
  EXPECT_EQ("", ReadFile("a.s"));
}

// The answer is had without keeping anything open, however often it is asked.
TEST_F(InterpreterTest, IfExistFormHoldsNoDescriptor) {
  WriteFile("a.s", "");
  const std::size_t before = OpenDescriptors();
  for (int k = 0; k < 3000; ++k) {
    ASSERT_TRUE(IsRegularFile(listings_, "A.S"));
    ASSERT_FALSE(IsRegularFile(listings_, "B.S"));
  }
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_EQ((std::vector<std::string>{"a.s"}), ListFiles());
}

}  // namespace
