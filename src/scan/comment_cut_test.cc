// Tests of small mode's cut of the comments, 16 and 32 bytes at a time,
// against the cut made the plain way.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "scan/scan_test_support.h"

namespace {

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

}  // namespace
