// Tests of the scans for LFs: a CR put before lone LFs, runs copied without
// their empty lines, and the count of the LFs in a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan.h"
#include "scan/scan_test_support.h"

namespace {

// The widths to scan with: 16 bytes, and 32 where the processor can.
std::vector<bool> Widths() {
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  return ways;
}

// ExpandEveryLineFeed as ExpandLineFeeds is called; the texts it is given
// hold no CR, so no CR stands before them.
char* ExpandEvery(const char* from, std::size_t size, bool, bool wide, char* to) {
  return ExpandEveryLineFeed(from, size, false, wide, to);
}

// Both copies that put a CR in front of LFs, each on a text of its own kind,
// 16 and 32 bytes at a time: pieces of any length from any offset (so CR and
// LF fall on every place in a block and on both sides of its edges), and
// bytes after the piece that must not be judged.
TEST(ExpandLineFeeds, PutsCrBeforeEachLoneLineFeed) {
  struct Case {
    const char* what;
    unsigned seed;
    std::string_view bytes;  // what the text is made of
    char* (*expand)(const char* from, std::size_t size, bool crBefore, bool wide, char* to);
  };
  const Case kCases[] = {
      {"CR, LF and other bytes", 5, "ab\r\n\n", ExpandLineFeeds},
      // Long lines, so that lone LFs stand more than 32 bytes apart and each
      // piece between them is moved whole.
      {"long lines", 8, "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n\n",
       ExpandLineFeeds},
      // Lines without CR: every LF is given its CR.
      {"LF alone, every LF expanded", 6, "ab\n", ExpandEvery},
      {"long LF lines, every LF expanded", 9,
       "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", ExpandEvery},
      // Mostly line ends: many lone LFs in one half block, and the moves
      // from one LF reaching over the next.
      {"dense line ends", 10, "\n\n\n\r\na", ExpandLineFeeds},
      {"dense LF, every LF expanded", 11, "\n\n\n\na", ExpandEvery},
  };
  const std::string trap(128, '\n');  // read past the end, never copied
  for (const Case& c : kCases) {
    std::mt19937 random(c.seed);
    std::string text;
    for (int k = 0; k < 700; ++k) text += c.bytes[random() % c.bytes.size()];
    for (bool wide : Widths()) {
      for (std::size_t start : {0, 1, 63, 64, 65, 200}) {
        for (std::size_t size = 0; start + size <= 500; size += size < 140 ? 1 : 37) {
          std::string piece = text.substr(start, size) + trap;
          bool crBefore = start > 0 && text[start - 1] == '\r';
          std::string copy(2 * size + 64, '?');
          char* end = c.expand(piece.data(), size, crBefore, wide, copy.data());
          copy.resize(static_cast<std::size_t>(end - copy.data()));
          std::string expected = WithCrLf(std::string_view(piece).substr(0, size), crBefore);
          ASSERT_EQ(expected, copy)
              << c.what << ", wide " << wide << " start " << start << " size " << size;
        }
      }
    }
  }
}

// Lines that end with LF alone, from every offset, each piece taken as
// starting a line: a CR goes before each LF, and each empty line (an LF at
// the start or after another) is left out, alone, in rows, on both sides of
// the edges of a half block and a block, and at the ends.
TEST(ExpandEveryLineFeed, LeavesOutEmptyLines) {
  struct Case {
    const char* what;
    unsigned seed;
    std::string_view bytes;  // what the text is made of
  };
  const Case kCases[] = {
      {"short lines, some empty", 12, "ab\n\n"},
      {"rows of empty lines", 13, "\n\n\n\na"},
      {"long lines between empty ones", 14,
       "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n\n"},
  };
  // Empty lines at the places where the copy changes step, and nothing else.
  std::vector<std::string> texts;
  for (std::size_t at : {0, 1, 30, 31, 32, 33, 62, 63, 64, 65, 95, 96, 127}) {
    std::string text(200, 'x');
    text[at] = '\n';
    text[at + 1] = '\n';
    texts.push_back(text);
  }
  texts.push_back(std::string(200, '\n'));  // nothing but empty lines
  for (const Case& c : kCases) {
    std::mt19937 random(c.seed);
    std::string text;
    for (int k = 0; k < 700; ++k) text += c.bytes[random() % c.bytes.size()];
    texts.push_back(text);
  }
  const std::string trap(128, '\n');  // read past the end, never copied
  for (const std::string& text : texts) {
    for (bool wide : Widths()) {
      for (std::size_t start : {0, 1, 63, 64, 65}) {
        for (std::size_t size = 0; start + size <= text.size(); size += size < 140 ? 1 : 37) {
          std::string piece = text.substr(start, size) + trap;
          std::string kept;
          for (std::size_t at = 0; at < size; ++at)
            if (piece[at] != '\n' || (at > 0 && piece[at - 1] != '\n')) kept += piece[at];
          std::string copy(2 * size + 64, '?');
          char* end = ExpandEveryLineFeed(piece.data(), size, true, wide, copy.data());
          copy.resize(static_cast<std::size_t>(end - copy.data()));
          ASSERT_EQ(WithCrLf(kept, false), copy)
              << "text " << (&text - texts.data()) << ", wide " << wide << " start " << start
              << " size " << size;
        }
      }
    }
  }
}

// Runs of lines (CR LF and LF, some empty) from every offset: the copy leaves
// out exactly the empty lines noted, alone, in rows, and at the run's ends.
TEST(CopyWithoutEmptyLines, LeavesOutTheEmptyLinesNoted) {
  std::mt19937 random(7);
  static const char* const kLines[] = {"\r\n", "\n", "ab\r\n", "a\n",
                                       "abcdefghijklmnopqrstuvwxyz\r\n"};
  std::string text;
  while (text.size() < 700) text += kLines[random() % 5];
  const std::string trap(128, '\n');
  for (bool wide : Widths()) {
    for (std::size_t start = 0; start < 200; start = text.find('\n', start) + 1) {
      std::size_t size = text.rfind('\n', start + 500) + 1 - start;
      std::string piece = text.substr(start, size) + trap;
      std::vector<std::uint32_t> empty;
      std::string expected;
      for (std::size_t at = 0; at < size;) {
        std::size_t next = piece.find('\n', at) + 1;
        bool isEmpty = piece[at] == '\n' || (piece[at] == '\r' && next == at + 2);
        if (isEmpty) empty.push_back(static_cast<std::uint32_t>(at));
        if (!isEmpty) expected += piece.substr(at, next - at);
        at = next;
      }
      std::string copy(size + 64, '?');
      char* end =
          CopyWithoutEmptyLines(piece.data(), size, empty.data(), empty.size(), wide, copy.data());
      copy.resize(static_cast<std::size_t>(end - copy.data()));
      ASSERT_EQ(expected, copy) << "wide " << wide << " start " << start;
    }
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

// The count goes sixteen bytes a step, and one lane of the step counts the
// same place of every sixteen bytes: lines that all end at the same place
// fill one lane's counter, which must be emptied before its 256th LF, and
// in no step later than that.
TEST(CountLineFeeds, CountsLinesThatFillOneLaneAcrossManySteps) {
  for (std::size_t lineSize : {16, 32}) {
    for (std::size_t lines : {255, 256, 257, 300, 511, 512, 513, 1000}) {
      SCOPED_TRACE(testing::Message() << lines << " lines of " << lineSize << " bytes");
      std::string text;
      for (std::size_t k = 0; k < lines; ++k) text += std::string(lineSize - 2, 'x') + "\r\n";
      EXPECT_EQ(lines, CountLineFeeds(text));
      // Each LF in lane 0 instead, and a step less of lead-in.
      EXPECT_EQ(lines, CountLineFeeds(std::string_view(text).substr(lineSize - 1)));
    }
  }
  EXPECT_EQ(300u * 16, CountLineFeeds(std::string(300 * 16, '\n')));
}

}  // namespace
