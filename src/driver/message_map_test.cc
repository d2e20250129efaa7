// Tests of finding and rewriting line references in assembler messages.
#include "driver/message_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The references of text, each as "FILE@LINE" (or "line N of FILE" form as
// "FILE#LINE"), with the bytes it covers.
std::vector<std::string> Found(const std::string& text) {
  std::vector<std::string> found;
  for (const LineReference& reference : FindLineReferences(text)) {
    // The bytes in brackets are cut from text by Start and Length, so a wrong offset fails a case
    // even when File and Line are right.
    found.push_back(reference.File + (reference.LineOfForm ? "#" : "@") +
                    std::to_string(reference.Line) + " [" +
                    text.substr(reference.Start, reference.Length) + "]");
  }
  return found;
}

TEST(FindLineReferences, KnowsTheFormsAssemblersPrint) {
  struct Case {
    std::string text;
    std::vector<std::string> found;
  } cases[] = {
      {"game.s:4127: Error: unknown opcode", {"game.s@4127 [game.s:4127:]"}},
      {"game.s:12:5: Warning: x", {"game.s@12 [game.s:12:]"}},
      {"build/game.s:3:\n./game.s:4:\n",
       {"build/game.s@3 [build/game.s:3:]", "./game.s@4 [./game.s:4:]"}},
      {"In file included from game.s:7:", {"game.s@7 [game.s:7:]"}},
      {"error 2 in line 31 of \"game.s\": bad", {"game.s#31 [line 31 of \"game.s\"]"}},
      {"(game.s:1:) 'a.s:2:'", {"game.s@1 [game.s:1:]", "a.s@2 [a.s:2:]"}},
      {"game.s: Assembler messages:", {}},
      {"Makefile:12 no second colon", {}},
      {":12: no name", {}},
      {"outline 5 of \"game.s\"", {}},
      {"my_line 2 of \"out.s\"", {}},  // "_" joins a word as a letter does
      {"line 5 of \"game.s", {}},
      {"line 5 of \"\"", {}},
      {"line x of \"game.s\"", {}},
      {"a:1:2:3:", {"a@1 [a:1:]"}},
      {"game.s:99999999999999999999999: too large", {"game.s@0 [game.s:99999999999999999999999:]"}},
      {"no line end game.s:1:", {"game.s@1 [game.s:1:]"}},
  };
  // The text is printed on failure because the cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(c.found, Found(c.text)) << c.text;
}

// WriteReference takes only LineOfForm from the reference, so the other fields keep their
// defaults. The closing ":" belongs to the GNU form, as it does in the bytes FindLineReferences
// covers.
TEST(WriteReference, KeepsTheFormOfTheReference) {
  LineReference gnu;
  gnu.LineOfForm = false;
  LineReference lineOf;
  lineOf.LineOfForm = true;
  EXPECT_EQ("video.s:14:", WriteReference(gnu, "video.s", 14));
  EXPECT_EQ("line 14 of \"src/video.s\"", WriteReference(lineOf, "src/video.s", 14));
}

}  // namespace
