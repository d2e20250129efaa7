// Tests of how names are shown in findings and messages.
#include "cmdline/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownName, EscapesControlBytesAndBrokenUtf8Only) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case kCases[] = {
      {"SUB\\VDIEO.S", "SUB\\VDIEO.S"},     // a backslash stays as it reads
      {"Q\"UOTE.S", "Q\"UOTE.S"},           // so does a double quote
      {"NEW\nLINE.S", "NEW\\x0ALINE.S"},    // a line feed would split the line
      {"\x1b[31mRED.S", "\\x1B[31mRED.S"},  // an escape sequence reaches no terminal
      {std::string("A\0B", 3), "A\\x00B"},  // NUL
      {"DEL\x7f", "DEL\\x7F"},              // 0x7F
      {"caf\xc3\xa9.s", "caf\xc3\xa9.s"},   // valid UTF-8 as it stands
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // three and four bytes
      {"caf\xe9.s", "caf\\xE9.s"},                                       // Latin-1 is no UTF-8
      {"\xc3", "\\xC3"},                             // a sequence cut off at the end
      {"\xc3(", "\\xC3("},                           // a lead byte without its follower
      {"\xc0\xaf", "\\xC0\\xAF"},                    // an overlong form
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xff", "\\xFF"},                             // the list separator
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, ShownName(c.name));
  }
}

}  // namespace
