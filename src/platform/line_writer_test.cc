// Tests of the line writer: CR LF after each line, long lines written whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test_support.h"
#include "support.h"

namespace {

class LineWriterTest : public PlatformTest {};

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
  int number = LowestFreeFileNumber(files_);
  ASSERT_EQ(Creation::Made, CreateForWriting(files_, number, "out.txt"));
  for (const std::string& line : lines) WriteLine(files_, number, line);
  CloseFileNumber(files_, number);
  EXPECT_TRUE(ReadFile("out.txt") == CrLf(lines)) << "the written bytes differ";
}

}  // namespace
