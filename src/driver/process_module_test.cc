// Tests of the main loop over one module and of line shaping by verdict and
// the -s and -c flags.
#include "driver/process_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/errors.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// The mode flags start clear and are left clear.
class ShapeLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

TEST(StripComment, CutsAtTheFirstSemicolonOutsideDoubleQuotes) {
  struct Case {
    const char* line;
    const char* stripped;
  };
  const Case kCases[] = {
      {" MOVE.L D0,D1   ; copy", " MOVE.L D0,D1"},   // blanks before ";" go too
      {" MOVE.L D0,D1\t; copy", " MOVE.L D0,D1\t"},  // a tab stays
      {" NOP \t ;", " NOP \t"},                      // only blanks behind the tab go
      {"; whole line", ""},
      {"   ; blanks and a comment", ""},
      {" DC.B \"A;B\" ; text", " DC.B \"A;B\""},     // a quoted ";" stays
      {" DC.B 'A;B' ; text", " DC.B 'A"},            // single quotes protect nothing
      {" DC.B \"A;B ; rest", " DC.B \"A;B ; rest"},  // an unpaired quote protects the rest
      {" DC.B \"A;B\"   ", " DC.B \"A;B\""},         // only a quoted ";": blanks still go
      {" DC.B \"\";\"x\"", " DC.B \"\""},            // an empty quoted stretch closes
      {" DC.B \"a\";\"b;\"", " DC.B \"a\""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.stripped, StripComment(c.line));
  }
}

TEST_F(ShapeLineTest, VerdictAndModeFlagsChooseTheText) {
  struct Case {
    const char* line;
    LineVerdict verdict;
    bool small;
    bool comment;
    const char* text;
  };
  const LineVerdict K = LineVerdict::Kept, X = LineVerdict::Excluded;
  const Case kCases[] = {
      {" NOP ; c  ", K, false, false, " NOP ; c  "},  // kept as it is
      {" NOP ; c  ", K, false, true, " NOP ; c  "},   // -c alone leaves kept lines be
      {" NOP ; c  ", K, true, false, " NOP"},         // -s strips the comment
      {" NOP ; c  ", K, true, true, " NOP"},
      {" NOP   ", K, true, false, " NOP   "},            // no ";": trailing blanks stay
      {"    ", K, true, false, "    "},                  // blanks alone stay
      {" DC.B \";\"  ", K, true, false, " DC.B \";\""},  // a ";" anywhere means stripping
      {";#IFDEF PAL", K, true, false, ""},               // a comment line is not written
      {"", K, false, false, ""},                         // an empty line never is
      {"", K, true, true, ""},
      {" NOP ; c  ", X, false, false, ""},  // excluded lines are dropped
      {" NOP ; c  ", X, true, false, ""},
      {" NOP ; c  ", X, false, true, "; NOP ; c  "},  // -c comments them out
      {" NOP ; c  ", X, true, true, "; NOP ; c  "},   // unstripped, also with -s
      {"", X, false, true, ";"},                      // an empty one becomes ";"
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.line << " small " << c.small << " comment " << c.comment
                                    << " verdict " << static_cast<int>(c.verdict));
    SmallMode = c.small;
    CommentMode = c.comment;
    std::string scratch;
    EXPECT_EQ(c.text, ShapeLine(c.line, c.verdict, scratch));
  }
}

class ProcessModuleTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ResetProgramState();
  }

  // Opens out.s for writing, once the modules are in place: the directory is
  // listed at its first lookup, as at the start of a run.
  void OpenOutput() {
    output_ = OpenedFile();
    output_.requestedName = "OUT.S";
    output_.typedName = "out.s";
    output_.mode = 1;
    ASSERT_TRUE(OpenFile(output_));
  }

  // What the output holds once closed.
  std::string Output() {
    CloseFile(output_);
    return ReadFile("out.s");
  }

  OpenedFile output_;
};

TEST_F(ProcessModuleTest, CopiesShapedLinesAndSkipsEmptyOnes) {
  const char kModule[] = "A\r\n\r\n  \r\nB ; c\nC\0D\r;only\r\nE\032F\r\n";
  const std::string module(kModule, sizeof kModule - 1);
  struct Case {
    bool small;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {false, {"A", "  ", "B ; c", "CD", ";only", "E"}},
      {true, {"A", "  ", "B", "CD", "E"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.small);
    ResetProgramState();
    WriteFile("module.s", module);
    OpenOutput();
    NoDirectives = true;
    SmallMode = c.small;
    EXPECT_TRUE(ProcessModule("MODULE.S", output_));
    EXPECT_EQ(2, LowestFreeFileNumber()) << "the module is closed, the output open";
    EXPECT_EQ(CrLf(c.lines), Output());
    EXPECT_EQ((std::vector<std::string>{"module.s", "out.s"}), ListFiles());
  }
}

TEST_F(ProcessModuleTest, LongModuleNameIsReadThroughATemporary) {
  WriteFile("longmodule.s", "A\r\n");
  OpenOutput();
  NoDirectives = true;
  EXPECT_TRUE(ProcessModule("LONGMODULE.S", output_));
  EXPECT_EQ(CrLf({"A"}), Output());
  EXPECT_EQ((std::vector<std::string>{"longmodule.s", "out.s"}), ListFiles());
}

TEST_F(ProcessModuleTest, MissingModuleCannotBeOpened) {
  OpenOutput();
  EXPECT_FALSE(ProcessModule("NOPE.S", output_));
  EXPECT_EQ("Unable to open NOPE.S.", ErrorMessage);
  EXPECT_EQ(2, LowestFreeFileNumber());
  EXPECT_EQ("", Output());
}

TEST_F(ProcessModuleTest, EachModuleStartsWithAFreshStack) {
  WriteFile("first.s", "A\r\n;#IFDEF PAL\r\nB\r\n");  // left open at its end
  WriteFile("second.s", "C\r\n;#DEFINE PAL\r\n");
  OpenOutput();
  CommentMode = true;
  EXPECT_TRUE(ProcessModule("FIRST.S", output_));
  EXPECT_TRUE(ProcessModule("SECOND.S", output_));
  EXPECT_TRUE(ProcessModule("FIRST.S", output_));  // now sees PAL defined
  EXPECT_EQ(CrLf({"A", ";;#IFDEF PAL", ";B", "C", ";;#DEFINE PAL", "A", ";;#IFDEF PAL", "B"}),
            Output());
}

TEST_F(ProcessModuleTest, StopEndsTheModuleAtOnce) {
  WriteFile("module.s", "A\r\n;#ASSERT boom\r\nB\r\n");
  OpenOutput();
  EXPECT_FALSE(ProcessModule("MODULE.S", output_));
  EXPECT_EQ("ASSERT: boom", ErrorMessage);
  EXPECT_EQ(3, LowestFreeFileNumber()) << "the module is left as it stands";
  EXPECT_EQ(CrLf({"A"}), Output());
}

}  // namespace
