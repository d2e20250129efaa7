// Tests of the input set: the output checks, bare names, list files and the
// existence filter, in a scratch directory whose files are in lower case.
#include "cmdline/input_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "driver/driver.h"
#include "driver/errors.h"
#include "fileio/file_access.h"
#include "support.h"

namespace {

class BuildInputSetTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ResetProgramState();
  }

  // Builds the input set for a command line given as arguments.
  static bool Build(const std::vector<std::string>& arguments) {
    ReadCommandLine(arguments);
    return BuildInputSet();
  }

  // The temporaries left in the current directory.
  static std::vector<std::string> Temporaries() {
    std::vector<std::string> found;
    for (const std::string& name : ListFiles()) {
      if (name.size() == 12 && name.compare(8, 4, ".TMP") == 0) found.push_back(name);
    }
    return found;
  }
};

TEST_F(BuildInputSetTest, FailuresAreReportedInOrder) {
  WriteFile("a.s", "A\r\n");
  WriteFile("empty.lst", "");
  WriteFile("blank.lst", "\r\n;A.S\r\n\r\n");
  WriteFile("gone.lst", "nope.s\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {{}, "Output file not specified."},                      // empty command line
      {{"a.s"}, "Output file not specified."},                 // no -o at all
      {{"-o", "out.s", "a.s"}, "Output file not specified."},  // a blank after -o
      {{"-o", "-o", "a.s"}, "Output file not specified."},     // two -o, no value
      {{"-oout.s", "-ob.s", "a.s"}, "Output file specified more than once."},
      {{"-oout.s", "-o", "a.s"}, "Output file specified more than once."},  // second has no value
      {{"-oout.s"}, "Unable to find at least one file."},                   // no name, no list
      {{"-oout.s", "-x", "--small"}, "Unable to find at least one file."},  // options are no names
      {{"-oout.s", "-l"}, "Unable to find at least one file."},  // -l with no name: no entry
      {{"-oout.s", "-lempty.lst"}, "Unable to find at least one file."},  // lists give no entry
      {{"-oout.s", "-lblank.lst"}, "Unable to find at least one file."},
      {{"-oout.s", "nope.s"}, "Unable to find at least one file."},  // no name exists
      {{"-oout.s", "-lgone.lst"}, "Unable to find at least one file."},
      {{"-oout.s", "-lmissing.lst"}, "Unable to find at least one file."},  // list itself missing
      {{"-oout.s", "-l", "a.s"}, ""},  // -l a.s: a.s is a bare name
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ResetProgramState();
    bool built = Build(c.arguments);
    EXPECT_EQ(c.message[0] == '\0', built);
    EXPECT_EQ(c.message, ErrorMessage);
  }
}

TEST_F(BuildInputSetTest, OutputChecksComeBeforeAnyListIsRead) {
  WriteFile("a.s", "A\r\n");
  WriteFile("self.lst", "-lself.lst\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {{"-lself.lst", "a.s"}, "Output file not specified."},
      {{"-oone.s", "-lself.lst", "-otwo.s", "a.s"}, "Output file specified more than once."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    ResetProgramState();
    EXPECT_FALSE(Build(c.arguments));
    EXPECT_EQ(c.message, ErrorMessage);
    EXPECT_EQ(0, TempCounter) << "no list was opened and no name was tested";
  }
}

TEST_F(BuildInputSetTest, DependencyFileAndTracedLineAreCheckedBeforeAnyListIsRead) {
  WriteFile("a.s", "A\r\n");
  WriteFile("self.lst", "-lself.lst\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
    std::uint64_t tracedLine;
  };
  const Case kCases[] = {
      {{"-oout.s", "-mDeps.d", "-w12", "a.s"}, "", 12},
      {{"-oout.s", "-w007", "a.s"}, "", 7},  // leading zeros
      {{"-oout.s", "-w18446744073709551615", "a.s"}, "", 18446744073709551615u},
      {{"-oout.s", "-w99999999999999999999999", "a.s"}, "", 18446744073709551615u},  // kept at the top
      {{"-oout.s", "-m", "a.s"}, "Dependency file not specified.", 0},
      {{"-oout.s", "-ma.d", "-lself.lst", "-mb.d"}, "Dependency file specified more than once.", 0},
      {{"-oout.s", "-ma.d", "-m", "a.s"}, "Dependency file specified more than once.", 0},
      {{"-oout.s", "-w", "12", "a.s"}, "Line number expected after -w.", 0},  // a blank after -w
      {{"-oout.s", "-w0", "a.s"}, "Line number expected after -w.", 0},
      {{"-oout.s", "-w000", "a.s"}, "Line number expected after -w.", 0},
      {{"-oout.s", "-w-3", "a.s"}, "Line number expected after -w.", 0},
      {{"-oout.s", "-w12x", "a.s"}, "Line number expected after -w.", 0},
      {{"-oout.s", "-w3", "-lself.lst", "-w4"}, "Line number expected after -w.", 0},  // twice
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ResetProgramState();
    EXPECT_EQ(c.message[0] == '\0', Build(c.arguments));
    EXPECT_EQ(c.message, ErrorMessage);
    EXPECT_EQ(c.tracedLine, TracedLine);
  }
  ResetProgramState();
  ASSERT_TRUE(Build({"-oout.s", "-mDeps.d", "a.s"}));
  EXPECT_EQ("DEPS.D", DependencyName);
  EXPECT_EQ("Deps.d", DependencyTypedName);
}

TEST_F(BuildInputSetTest, BareNamesFirstThenEachListInOptionOrder) {
  for (const char* name : {"a.s", "b.s", "c.s", "d.s", "e.s", "f.s", "g.s"}) WriteFile(name, "");
  WriteFile("one.lst", "c.s\r\n-lnested.lst\r\nf.s\r\n");
  WriteFile("nested.lst", "d.s\r\n");
  WriteFile("two.lst", "e.s\r\n");
  WriteFile("my list.lst", "g.s\r\n");
  ASSERT_TRUE(Build({"-ltwo.lst", "b.s", "-lone.lst", "-lmy list.lst", "a.s", "-oout.s"}));
  EXPECT_EQ((std::vector<std::string>{"B.S", "A.S", "E.S", "C.S", "D.S", "F.S", "G.S"}),
            InputNames);
  EXPECT_EQ(7, InputCount);
  EXPECT_EQ("OUT.S", OutputName);
  EXPECT_EQ("out.s", OutputTypedName);
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(BuildInputSetTest, ListFileLinesAreNamesUnlessEmptyCommentOrNested) {
  for (const char* name : {"a.s", "b.s", "c.s", "d.s", ";x", ";", "main", "-dfoo", "my file.s",
                           "Mixed.S", "caf\351.s"}) {
    WriteFile(name, "");
  }
  WriteFile(" sub.lst", "d.s\r\n");  // named by "-L sub.lst": the blank is part of the name
  WriteFile("sub.lst", "nope-sub.s\r\n");
  WriteFile("names.lst",
            "\r\n"               // empty: skipped
            ";a.s\r\n"           // comment in the first column: skipped
            " ;x\r\n"            // a blank first: the name ";X"
            "a.s ; main\r\n"     // no comment after a name: A.S, ";" and MAIN
            "  b.s   c.s  \r\n"  // several names; the blanks only make empty entries
            "-dfoo\r\n"          // looks like an option, is a name
            "-L sub.lst\r\n"     // a nested list whose name begins with a blank
            "\"my file.s\"\r\n"  // quoted: one name, quotes kept
            "mixed.s\n"          // found case-insensitively; a lone LF ends a line
            "a.s\377b.s\r"       // a separator splits; a lone CR ends a line
            "caf\351.s\r\n"      // only a to z are upper-cased
            "missing.s\r\n");    // dropped without a word
  ASSERT_TRUE(Build({"-oout.s", "-lnames.lst"}));
  EXPECT_EQ((std::vector<std::string>{";X", "A.S", ";", "MAIN", "B.S", "C.S", "-DFOO", "D.S",
                                      "\"MY FILE.S\"", "MIXED.S", "A.S", "B.S", "CAF\351.S"}),
            InputNames);
  EXPECT_EQ(13, InputCount);
}

TEST_F(BuildInputSetTest, MissingNamesAndListsAreDroppedSilently) {
  WriteFile("a.s", "");
  WriteFile("b.s", "");
  ASSERT_TRUE(Build({"-oout.s", "a.s", "nope.s", "-lmissing.lst", "b.s", "a.s"}));
  EXPECT_EQ((std::vector<std::string>{"A.S", "B.S", "A.S"}), InputNames);
  EXPECT_EQ(3, InputCount);
  // The missing list's message stays pending and is never shown on success.
  EXPECT_EQ("MISSING.LST does not exist.", ErrorMessage);
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(BuildInputSetTest, QuotedNamesKeepTheirQuotes) {
  WriteFile("my file.s", "");
  WriteFile("other file.s", "");
  ASSERT_TRUE(Build({"-o\"My Out.s\"", "my file.s", "\"other file.s\""}));
  EXPECT_EQ((std::vector<std::string>{"\"MY FILE.S\"", "\"OTHER FILE.S\""}), InputNames);
  EXPECT_EQ("\"MY OUT.S\"", OutputName);
  EXPECT_EQ("\"My Out.s\"", OutputTypedName);
}

TEST_F(BuildInputSetTest, ListIncludingItselfFailsAndClosesEveryList) {
  WriteFile("a.s", "");
  WriteFile("self.lst", "a.s\r\n-lself.lst\r\n");
  WriteFile("loop1.lst", "a.s\r\n-lloop2.lst\r\n");
  WriteFile("loop2.lst", "-l./Loop1.lst\r\n");
  WriteFile("verylonglist.lst", "-lmid.lst\r\n");
  WriteFile("mid.lst", "a.s\r\n-l\"VeryLongList.lst\"\r\n");
  const std::vector<std::string> before = ListFiles();
  struct Case {
    const char* list;
    const char* message;
  };
  const Case kCases[] = {
      {"-lself.lst", "List file SELF.LST includes itself."},      // directly
      {"-lloop1.lst", "List file ./LOOP1.LST includes itself."},  // through another, named anew
      {"-lverylonglist.lst", "List file \"VERYLONGLIST.LST\" includes itself."},  // via temporaries
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.list);
    ResetProgramState();
    EXPECT_FALSE(Build({"-oout.s", "a.s", c.list}));
    EXPECT_EQ(c.message, ErrorMessage);
    EXPECT_EQ(1, LowestFreeFileNumber()) << "a list was left open";
    EXPECT_EQ(before, ListFiles()) << "a temporary was left behind";
  }
}

TEST_F(BuildInputSetTest, ListReadTwiceSideBySideIsNoLoop) {
  WriteFile("a.s", "");
  WriteFile("leaf.lst", "a.s\r\n");
  WriteFile("top.lst", "-lleaf.lst\r\n-lleaf.lst\r\n");
  ASSERT_TRUE(Build({"-oout.s", "-ltop.lst", "-lleaf.lst"}));
  EXPECT_EQ((std::vector<std::string>{"A.S", "A.S", "A.S"}), InputNames);
}

class ReadListFileTest : public BuildInputSetTest {};

TEST_F(ReadListFileTest, NestedListsExpandInPlace) {
  WriteFile("outer.lst", "a.s\r\n-lempty.lst\r\n-lmissing.lst\r\n-lsub/inner.lst\r\nb.s");
  WriteFile("empty.lst", ";nothing\r\n");
  WriteFile("sub/inner.lst", "-lother.lst\r\n");
  WriteFile("other.lst", "c.s\r\n");        // a nested name is taken from the current directory,
  WriteFile("sub/other.lst", "wrong\r\n");  // not from the directory of the list naming it
  std::string entries = "stale";
  ASSERT_TRUE(ReadListFile("OUTER.LST", entries));
  // A nested list that yields nothing still leaves its separator behind.
  EXPECT_EQ("A.S\377\377\377C.S\377B.S", entries);
  EXPECT_EQ(1, LowestFreeFileNumber());
}

TEST_F(ReadListFileTest, MissingListGivesNothingAndRecordsWhy) {
  std::string entries = "stale";
  EXPECT_TRUE(ReadListFile("NOPE.LST", entries));
  EXPECT_EQ("", entries);
  EXPECT_EQ("NOPE.LST does not exist.", ErrorMessage);
  EXPECT_EQ(1, LowestFreeFileNumber());
}

}  // namespace
