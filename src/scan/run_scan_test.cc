// Tests of the line reader's byte scans on byte patterns: the next byte that
// ends a line, and where a run of plain lines ends, 16 and 32 bytes at a
// time, with each thing that ends a run at the edges of a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan.h"

namespace {

std::vector<bool> Widths() {
  std::vector<bool> ways = {false};
  if (WideScanAvailable()) ways.push_back(true);
  return ways;
}

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

TEST(FindSpecial, FindsTheFirstByteThatEndsOrInterruptsALine) {
  struct Case {
    char byte;
    bool special;
  };
  // The four specials, and bytes that differ from one of them in one bit or
  // stand next to it.
  const Case kCases[] = {
      {'\r', true},    {'\n', true},    {'\0', true},    {CtrlZ, true},   {'\x0B', false},
      {'\x0C', false}, {'\x0E', false}, {'\x09', false}, {'\x1B', false}, {'\x19', false},
      {'\x8D', false}, {'\x8A', false}, {'\x80', false}, {'\x9A', false}, {';', false},
      {'#', false},    {' ', false},    {'\xFF', false},
  };
  for (const Case& c : kCases) {
    for (std::size_t at : {0, 1, 14, 15, 16, 17, 31, 32, 33, 47}) {
      std::string text(48, 'x');
      text[at] = c.byte;
      text += '\n';  // past the end, never looked at
      for (std::size_t size : {at, at + 1, std::size_t{48}}) {
        SCOPED_TRACE(testing::Message()
                     << "byte " << int(c.byte) << " at " << at << " of " << size);
        const char* found = FindSpecial(text.data(), text.data() + size);
        std::size_t expected = c.special && at < size ? at : size;
        EXPECT_EQ(expected, static_cast<std::size_t>(found - text.data()));
      }
    }
  }
}

// Plain lines of letters, size bytes in all, each of 16 bytes but for the
// last few (none shorter than 3), ending with lineEnd.
std::string Filler(std::size_t size, std::string_view lineEnd) {
  std::string lines;
  auto add = [&](std::size_t length) {
    lines += std::string(length - lineEnd.size(), static_cast<char>('a' + lines.size() % 26));
    lines += lineEnd;
  };
  while (size - lines.size() >= 19) add(16);
  std::size_t rest = size - lines.size();
  if (rest > 16) {
    add(9);
    rest -= 9;
  }
  if (rest > 0) add(rest);
  return lines;
}

// Where a run of plain lines ends, on a buffer of plain lines that holds one
// line of a pattern: a line with a fault (a byte that ends a run whatever
// surrounds it, or a CR without its LF), an empty line, or a plain line.
// The pattern's first byte of note (the fault, the empty line's start) is
// put at each edge of a block: its first byte, its last, the next block's
// first. A line with NUL far behind ends every run that gets past the
// pattern. The run starts at the buffer's start and at its second line.
TEST(FindPlainRunEnd, EndsInFrontOfTheLineThatHoldsAFault) {
  enum Kind { Fault, Empty, Plain };
  struct Case {
    const char* what;
    std::string line;
    std::size_t at;  // the byte of note in line
    LineMark mark;
    Kind kind;
  };
  const Case kCases[] = {
      {";# at a line's start", ";#IFDEF PAL\r\n", 0, LineMark::Directive, Fault},
      {";# inside a line", "\tnop ;#ELSE\r\n", 5, LineMark::Directive, Fault},
      {";# with the mark ;", "\tnop ;#ELSE\r\n", 5, LineMark::Semicolon, Fault},
      {";# unmarked", "\tnop ;#ELSE\r\n", 5, LineMark::None, Plain},
      {"; with the mark ;", "\tnop ; x\r\n", 5, LineMark::Semicolon, Fault},
      {"; with the mark ;#", "\tnop ; #\r\n", 5, LineMark::Directive, Plain},
      {"# ; with the mark ;#", "\tnop #;\r\n", 5, LineMark::Directive, Plain},
      {"; unmarked", "\tnop ; x\n", 5, LineMark::None, Plain},
      {"NUL", Bytes("ab\0cd\r\n"), 2, LineMark::None, Fault},
      {"NUL, LF line", Bytes("\0\n"), 0, LineMark::Directive, Fault},
      {"Ctrl-Z", "ab\032cd\r\n", 2, LineMark::None, Fault},
      {"Ctrl-Z, LF line", "\x1A\n", 0, LineMark::Semicolon, Fault},
      {"a lone CR", "ab\rcd\r\n", 2, LineMark::None, Fault},
      {"a lone CR at a line's end", "ab\r", 2, LineMark::None, Fault},
      {"CR CR LF", "ab\r\r\n", 2, LineMark::None, Fault},
      {"an empty line", "\r\n", 0, LineMark::None, Empty},
      {"an empty LF line", "\n", 0, LineMark::Directive, Empty},
      {"a plain line", "\tdc.b\t\"A\",0\r\n", 0, LineMark::Semicolon, Plain},
      {"a plain LF line", "x\n", 0, LineMark::Directive, Plain},
  };
  const std::size_t stopLine = 700, size = 1024;
  for (const Case& c : kCases) {
    for (std::string_view lineEnd : {"\r\n", "\n"}) {
      for (std::size_t block : {0, 64, 192, 320}) {
        for (std::size_t edge : {0, 63, 64}) {
          std::size_t place = block + edge;
          if (place < c.at || (place - c.at > 0 && place - c.at < 3)) continue;
          std::size_t lineStart = place - c.at;
          std::string data = Filler(lineStart, lineEnd) + c.line;
          data += Filler(stopLine - data.size(), lineEnd) + Bytes("x\0y\r\n");
          data += Filler(size - data.size(), lineEnd) + std::string(128, 'z');
          // A line end as the buffer's first byte is a fault: what came before is unknown.
          Kind kind = place == 0 && c.kind == Empty ? Fault : c.kind;
          for (std::size_t pos : {std::size_t{0}, data.find('\n') + 1}) {
            if (pos > lineStart) continue;
            for (bool keepEmpty : {false, true}) {
              for (bool wide : Widths()) {
                SCOPED_TRACE(testing::Message()
                             << c.what << " at " << place << ", lines ending "
                             << (lineEnd.size() == 1 ? "LF" : "CR LF") << ", run from " << pos
                             << (keepEmpty ? ", empty lines kept" : "") << (wide ? ", wide" : ""));
                bool stops = kind == Fault || (kind == Empty && !keepEmpty);
                std::size_t runEnd = stops ? lineStart : stopLine;
                std::vector<std::uint32_t> empty;
                if (keepEmpty && kind == Empty) empty.push_back(lineStart - pos);
                bool lineFeedEnds = false, crLfEnds = false;
                for (std::size_t at = data.find('\n', pos); at < runEnd;
                     at = data.find('\n', at + 1))
                  (data[at - 1] == '\r' ? crLfEnds : lineFeedEnds) = true;

                BlockFaults last;
                std::vector<std::uint32_t> notes(EmptyLineRoom, 0);
                RunEnd found = FindPlainRunEnd(data.data(), pos, size, c.mark, wide, last,
                                               keepEmpty ? notes.data() : nullptr);
                EXPECT_EQ(runEnd, found.end);
                EXPECT_EQ(lineFeedEnds, found.lineFeedEnds);
                EXPECT_EQ(lineFeedEnds && !crLfEnds, found.onlyLineFeedEnds);
                EXPECT_EQ(kind != Empty || keepEmpty, found.beforeFault);
                notes.resize(found.emptyLines);
                EXPECT_EQ(empty, notes);
              }
            }
          }
        }
      }
    }
  }
}

// Empty lines fill the room for their notes: a run holds every empty line
// it notes and no other, and ends in front of the first that finds no room,
// also where that one is an empty CR LF line after LF lines and the room
// is full (CR LF at 1152: 1,024 empty LF lines up to 1088, then a plain
// line).
TEST(FindPlainRunEnd, NotesEveryEmptyLineItHolds) {
  for (std::size_t crAt : {576, 1088, 1152, 1216}) {
    std::string data = std::string(64, 'a') + std::string(crAt - 127, '\n') + std::string(62, 'b');
    data += "\n\r\n";
    data += Filler(2048 - data.size(), "\n");
    const std::size_t size = data.size();
    data += std::string(128, 'z');
    for (bool wide : Widths()) {
      SCOPED_TRACE(testing::Message() << "CR LF at " << crAt << (wide ? ", wide" : ""));
      BlockFaults last;
      std::vector<std::uint32_t> notes(EmptyLineRoom, 0);
      RunEnd found =
          FindPlainRunEnd(data.data(), 0, size, LineMark::None, wide, last, notes.data());
      ASSERT_GT(found.end, 900u);
      ASSERT_LT(found.end, size);
      EXPECT_EQ('\n', data[found.end - 1]) << "a run holds whole lines";
      std::vector<std::uint32_t> empty;
      for (std::size_t at = 65; at < found.end; at = data.find('\n', at) + 1) {
        if (data[at] == '\n' || data[at] == '\r') empty.push_back(static_cast<std::uint32_t>(at));
      }
      notes.resize(found.emptyLines);
      EXPECT_EQ(empty, notes);
    }
  }
}

}  // namespace
