// Tests of the main loop over one module and of line shaping by verdict and
// the -s and -c flags.
#include "driver/process_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "directives/symbol_list.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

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
  std::string scratch;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.stripped, StripComment(c.line, scratch));
  }
}

TEST(ShapeLine, VerdictAndModeFlagsChooseTheText) {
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
    LineModes modes;
    modes.SmallMode = c.small;
    modes.CommentMode = c.comment;
    std::string scratch;
    EXPECT_EQ(c.text, ShapeLine(c.line, c.verdict, modes, scratch));
  }
}

// One run's worth of state for ProcessModule, fresh for each test: the files,
// the modes, the symbols and stack, and what the calls report.
class ProcessModuleTest : public ScratchTest {
 protected:
  // Starts over as a new run would: no file open, no symbol, no mode.
  void FreshRun() {
    files_ = std::make_unique<FileAccess>();
    modes_ = LineModes();
    directives_ = DirectiveState();
    lines_ = ModuleLines();
    message_.clear();
  }

  // Opens out.s for writing, once the modules are in place: the directory is
  // listed at its first lookup, as at the start of a run.
  void OpenOutput() {
    output_ = OpenedFile();
    output_.requestedName = "out.s";
    output_.path = "out.s";
    output_.mode = OpenMode::Write;
    std::string message;
    ASSERT_TRUE(OpenFile(*files_, output_, message)) << message;
  }

  bool Process(const std::string& moduleName) {
    return ProcessModule(moduleName, output_, modes_, *files_, directives_, lines_, message_);
  }

  int LowestFreeNumber() const { return NextFileNumber(*files_); }

  // What the output holds once closed.
  std::string Output() {
    CloseFile(*files_, output_);
    return ReadFile("out.s");
  }

  std::unique_ptr<FileAccess> files_ = std::make_unique<FileAccess>();
  LineModes modes_;
  DirectiveState directives_;
  OpenedFile output_;
  ModuleLines lines_;
  std::string message_;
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
    FreshRun();
    WriteFile("module.s", module);
    OpenOutput();
    modes_.NoDirectives = true;
    modes_.SmallMode = c.small;
    EXPECT_TRUE(Process("MODULE.S")) << message_;
    EXPECT_EQ(2, LowestFreeNumber()) << "the module is closed, the output open";
    EXPECT_EQ(CrLf(c.lines), Output());
    EXPECT_EQ((std::vector<std::string>{"module.s", "out.s"}), ListFiles());
  }
}

TEST_F(ProcessModuleTest, LongModuleNameIsReadThroughATemporary) {
  WriteFile("longmodule.s", "A\r\n");
  OpenOutput();
  modes_.NoDirectives = true;
  EXPECT_TRUE(Process("LONGMODULE.S")) << message_;
  EXPECT_EQ(CrLf({"A"}), Output());
  EXPECT_EQ((std::vector<std::string>{"longmodule.s", "out.s"}), ListFiles());
}

TEST_F(ProcessModuleTest, MissingModuleCannotBeOpened) {
  OpenOutput();
  EXPECT_FALSE(Process("NOPE.S"));
  EXPECT_EQ("Unable to open NOPE.S.", message_);
  EXPECT_EQ(0u, lines_.read) << "-v reports line 0";
  EXPECT_EQ(2, LowestFreeNumber());
  EXPECT_EQ("", Output());
}

// A module another program removes after the run listed its directory is
// missing all the same, through a temporary copy or not.
TEST_F(ProcessModuleTest, ModuleRemovedAfterTheListingCannotBeOpened) {
  WriteFile("gone.s", "A\r\n");
  WriteFile("longgonemodule.s", "A\r\n");
  OpenOutput();
  for (const char* name : {"GONE.S", "LONGGONEMODULE.S"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileExists(*files_, name));  // the directory is listed by now
  }
  ASSERT_EQ(0, std::remove("gone.s"));
  ASSERT_EQ(0, std::remove("longgonemodule.s"));
  for (const char* name : {"GONE.S", "LONGGONEMODULE.S"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Process(name));
    EXPECT_EQ("Unable to open " + std::string(name) + ".", message_);
  }
  EXPECT_EQ("", Output());
  EXPECT_EQ((std::vector<std::string>{"out.s"}), ListFiles()) << "no temporary is left";
}

TEST_F(ProcessModuleTest, EachModuleStartsWithAFreshStack) {
  WriteFile("first.s", "A\r\n;#IFDEF PAL\r\nB\r\n");  // left open at its end
  WriteFile("second.s", "C\r\n;#DEFINE PAL\r\n");
  OpenOutput();
  modes_.CommentMode = true;
  EXPECT_TRUE(Process("FIRST.S")) << message_;
  EXPECT_TRUE(Process("SECOND.S")) << message_;
  EXPECT_TRUE(Process("FIRST.S")) << message_;  // now sees PAL defined
  EXPECT_EQ(CrLf({"A", ";;#IFDEF PAL", ";B", "C", ";;#DEFINE PAL", "A", ";;#IFDEF PAL", "B"}),
            Output());
  EXPECT_EQ(SymbolSet{"PAL"}, directives_.SymbolList);
}

// The findings of --check as "MODULE:LINE: TEXT", in the order noted.
std::vector<std::string> FindingsOf(const DirectiveChecks& checks) {
  std::vector<std::string> found;
  for (const Finding& finding : checks.Findings) {
    found.push_back(std::to_string(finding.Place.Module) + ":" +
                    std::to_string(finding.Place.Line) + ": " + finding.Text);
  }
  return found;
}

// NUL bytes are noted at the line they are dropped from, and a Ctrl-Z that
// leaves bytes unread at the line it ends, wherever on the line they stand.
TEST_F(ProcessModuleTest, CheckNotesNulBytesAndCtrlZAtTheirLine) {
  struct Case {
    std::string module;
    std::vector<std::string> findings;
  };
  const Case kCases[] = {
      // before any text of the line: that line, not the one before
      {Bytes("\tnop\r\n\0\trts\r\n"), {"0:2: a NUL byte on this line is dropped"}},
      // after the last line end: the line after it
      {Bytes("\tnop\r\n\0\0"), {"0:2: 2 NUL bytes on this line are dropped"}},
      // first on a line with text after it: that line
      {Bytes("\tnop\r\n\x1A\tlost\r\n"),
       {"0:2: a Ctrl-Z ends the module here: the 7 bytes after it are never read"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.module));
    FreshRun();
    WriteFile("module.s", c.module);
    OpenOutput();
    DirectiveChecks checks;
    lines_.countRuns = true;
    lines_.checks = &checks;
    EXPECT_TRUE(Process("MODULE.S")) << message_;
    EXPECT_EQ(c.findings, FindingsOf(checks));
  }
}

// The reader's NUL count and Ctrl-Z belong to one module: the next module,
// read by the same reader, which has neither, gets no finding from them.
TEST_F(ProcessModuleTest, CheckForgetsTheNulBytesAndCtrlZOfTheModuleBefore) {
  WriteFile("first.s", Bytes("\t\0nop\x1A\tlost\r\n"));
  WriteFile("second.s", "\tmove.l\td0,d1\r\n\trts\r\n");
  OpenOutput();
  DirectiveChecks checks;
  const char* const names[] = {"FIRST.S", "SECOND.S"};
  for (std::size_t k = 0; k < 2; ++k) {
    lines_ = ModuleLines();
    lines_.module = k;
    lines_.countRuns = true;
    lines_.checks = &checks;
    EXPECT_TRUE(Process(names[k])) << message_;
  }
  EXPECT_EQ((std::vector<std::string>{
                "0:1: a NUL byte on this line is dropped",
                "0:1: a Ctrl-Z ends the module here: the 7 bytes after it are never read"}),
            FindingsOf(checks));
}

TEST_F(ProcessModuleTest, StopEndsTheModuleAtOnce) {
  WriteFile("module.s", "A\r\n;#ASSERT boom\r\nB\r\n");
  OpenOutput();
  lines_.countRuns = true;
  EXPECT_FALSE(Process("MODULE.S"));
  EXPECT_EQ("ASSERT: boom", message_);
  EXPECT_EQ(2u, lines_.read) << "the line that stopped the run is counted";
  EXPECT_EQ(1u, lines_.written);
  EXPECT_EQ(3, LowestFreeNumber()) << "the module's number is taken until the run ends";
  EXPECT_EQ(CrLf({"A"}), Output());
}

}  // namespace
