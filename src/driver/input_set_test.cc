// Tests of the input set: the output checks, bare names, list files and the
// existence filter, in a scratch directory whose files are in lower case.
#include "driver/input_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/options.h"
#include "files/file_access.h"
#include "lines/lines.h"
#include "support.h"

namespace {

// What one run hands BuildInputSet and ReadListFile, fresh for each.
struct Inputs {
  FileAccess files;
  InputSet set;
  std::string message;

  // Builds the input set for a command line given as arguments.
  bool Build(const std::vector<std::string>& arguments) {
    return BuildInputSet(ReadOptions(ReadCommandLine(arguments)), files, set, message);
  }
};

class BuildInputSetTest : public ScratchTest {
 protected:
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
      {{"-o", "-oout.s", "a.s"}, ""},  // an empty first -o value vanishes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Inputs inputs;
    bool built = inputs.Build(c.arguments);
    EXPECT_EQ(c.message[0] == '\0', built);
    EXPECT_EQ(c.message, inputs.message);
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
    Inputs inputs;
    EXPECT_FALSE(inputs.Build(c.arguments));
    EXPECT_EQ(c.message, inputs.message);
    EXPECT_EQ(0, inputs.files.TempCounter) << "no list was opened and no name was tested";
    EXPECT_TRUE(inputs.set.ListNamesRead.empty());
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
      // A number too large for any output is kept at the largest value.
      {{"-oout.s", "-w99999999999999999999999", "a.s"}, "", 18446744073709551615u},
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
    Inputs inputs;
    EXPECT_EQ(c.message[0] == '\0', inputs.Build(c.arguments));
    EXPECT_EQ(c.message, inputs.message);
    EXPECT_EQ(c.tracedLine, inputs.set.TracedLine);
    if (c.message[0] != '\0') {
      EXPECT_EQ(0, inputs.files.TempCounter) << "no list was opened and no name was tested";
    }
  }
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-oout.s", "-mDeps.d", "a.s"}));
  EXPECT_EQ("DEPS.D", inputs.set.DependencyName);
  EXPECT_EQ("Deps.d", inputs.set.DependencyTypedName);
}

TEST_F(BuildInputSetTest, BareNamesFirstThenEachListInOptionOrder) {
  for (const char* name : {"a.s", "b.s", "c.s", "d.s", "e.s", "f.s", "g.s"}) WriteFile(name, "");
  WriteFile("one.lst", "c.s\r\n-lnested.lst\r\nf.s\r\n");
  WriteFile("nested.lst", "d.s\r\n");
  WriteFile("two.lst", "e.s\r\n");
  WriteFile("my list.lst", "g.s\r\n");
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-ltwo.lst", "b.s", "-lone.lst", "-lmy list.lst", "a.s", "-oout.s"}));
  EXPECT_EQ((std::vector<std::string>{"B.S", "A.S", "E.S", "C.S", "D.S", "F.S", "G.S"}),
            inputs.set.InputNames);
  EXPECT_EQ(7, inputs.set.InputCount);
  EXPECT_EQ("OUT.S", inputs.set.OutputName);
  EXPECT_EQ("out.s", inputs.set.OutputTypedName);
  EXPECT_EQ((std::vector<std::string>{"TWO.LST", "ONE.LST", "NESTED.LST", "\"MY LIST.LST\""}),
            inputs.set.ListNamesRead);
  EXPECT_EQ(4u, inputs.set.ListFilesRead.size());
  EXPECT_EQ("", inputs.message);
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
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-oout.s", "-lnames.lst"}));
  EXPECT_EQ((std::vector<std::string>{";X", "A.S", ";", "MAIN", "B.S", "C.S", "-DFOO", "D.S",
                                      "\"MY FILE.S\"", "MIXED.S", "A.S", "B.S", "CAF\351.S"}),
            inputs.set.InputNames);
  EXPECT_EQ(13, inputs.set.InputCount);
}

TEST_F(BuildInputSetTest, MissingNamesAndListsAreDroppedSilently) {
  WriteFile("a.s", "");
  WriteFile("b.s", "");
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-oout.s", "a.s", "nope.s", "-lmissing.lst", "b.s", "a.s"}));
  EXPECT_EQ((std::vector<std::string>{"A.S", "B.S", "A.S"}), inputs.set.InputNames);
  EXPECT_EQ(3, inputs.set.InputCount);
  // A list that cannot be opened is no failure: no message, and it was not read.
  EXPECT_EQ("", inputs.message);
  EXPECT_TRUE(inputs.set.ListNamesRead.empty());
  EXPECT_TRUE(inputs.set.ListFilesRead.empty());
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(BuildInputSetTest, QuotedNamesKeepTheirQuotes) {
  WriteFile("my file.s", "");
  WriteFile("other file.s", "");
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-o\"My Out.s\"", "my file.s", "\"other file.s\""}));
  EXPECT_EQ((std::vector<std::string>{"\"MY FILE.S\"", "\"OTHER FILE.S\""}), inputs.set.InputNames);
  EXPECT_EQ("\"MY OUT.S\"", inputs.set.OutputName);
  EXPECT_EQ("\"My Out.s\"", inputs.set.OutputTypedName);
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
    Inputs inputs;
    EXPECT_FALSE(inputs.Build({"-oout.s", "a.s", c.list}));
    EXPECT_EQ(c.message, inputs.message);
    EXPECT_EQ(1, NextFileNumber(inputs.files)) << "a list was left open";
    EXPECT_EQ(before, ListFiles()) << "a temporary was left behind";
  }
}

TEST_F(BuildInputSetTest, ListReadTwiceSideBySideIsNoLoop) {
  WriteFile("a.s", "");
  WriteFile("leaf.lst", "a.s\r\n");
  WriteFile("top.lst", "-lleaf.lst\r\n-lleaf.lst\r\n");
  Inputs inputs;
  ASSERT_TRUE(inputs.Build({"-oout.s", "-ltop.lst", "-lleaf.lst"}));
  EXPECT_EQ((std::vector<std::string>{"A.S", "A.S", "A.S"}), inputs.set.InputNames);
  EXPECT_EQ((std::vector<std::string>{"TOP.LST", "LEAF.LST", "LEAF.LST", "LEAF.LST"}),
            inputs.set.ListNamesRead);
}

// The gathered names are cut as one text: a double quote left open in one
// name keeps the blanks of the names after it from cutting, though the end of
// a name still cuts, and blanks at the two ends of the whole cut nothing. The
// names kept are then cut once more, their quotes counted afresh. Each name
// is tested, empty ones too, and each test (like each list opened) takes a
// step of the temporary-name counter.
TEST_F(BuildInputSetTest, GatheredNamesAreCutAsOneText) {
  for (const char* name : {"a b.s", "c.s", "d.s", "e.s"}) WriteFile(name, "");
  WriteFile("open.lst", "\"x\r\na b.s\r\n");
  WriteFile("cut.lst", "\"x\377c.s d.s\r\ne.s\r\n");
  WriteFile("closed.lst", "\"x\r\ny\"\r\nc.s d.s\r\n");
  WriteFile("q.lst", "c.s d.s\r\n");
  WriteFile("empty.lst", "");
  WriteFile("lead.lst", "  c.s  \r\n");
  WriteFile("tail.lst", "c.s\r\n\"d.s  \r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> inputNames;
    std::vector<std::string> missing;  // the names passed over
    std::int32_t steps;                // lists opened and names tested
  };
  const Case kCases[] = {
      // "A B.S" is one name and exists; kept, it is cut into A and B.S.
      {{"-oout.s", "-lopen.lst"}, {"A", "B.S"}, {"\"X"}, 3},
      // The 0xFF cuts inside the quotes; the next line is still inside them.
      {{"-oout.s", "-lcut.lst"}, {"E.S"}, {"\"X", "C.S D.S"}, 4},
      // A quote in a later line closes them again.
      {{"-oout.s", "-lclosed.lst"}, {"C.S", "D.S"}, {"\"X", "Y\""}, 5},
      // From a bare name into the lines of a list.
      {{"-oout.s", "\"x\377-lq.lst"}, {}, {"\"X", "C.S D.S"}, 3},
      {{"-oout.s", "-lq.lst"}, {"C.S", "D.S"}, {}, 3},
      // Blanks at both ends; in front of a line after a name they cut.
      {{"-oout.s", "-llead.lst"}, {"C.S"}, {}, 2},
      {{"-oout.s", "c.s", "-llead.lst"}, {"C.S", "C.S"}, {}, 5},
      {{"-oout.s", "-llead.lst", "d.s"}, {"D.S", "C.S"}, {}, 5},  // the bare name comes first
      {{"-oout.s", "-ltail.lst"}, {"C.S", "\"D.S"}, {}, 3},       // dropped even inside quotes
      // A list that gives nothing leaves an empty name, unless it comes first.
      {{"-oout.s", "c.s", "-lempty.lst"}, {"C.S"}, {}, 3},
      {{"-oout.s", "-lempty.lst", "c.s"}, {"C.S"}, {}, 3},
      {{"-oout.s", "-lempty.lst"}, {}, {}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Inputs inputs;
    EXPECT_EQ(!c.inputNames.empty(), inputs.Build(c.arguments)) << inputs.message;
    EXPECT_EQ(c.inputNames, inputs.set.InputNames);
    std::vector<std::string> missing;
    for (const MissingName& name : inputs.set.MissingNames) missing.push_back(name.Name);
    EXPECT_EQ(c.missing, missing);
    EXPECT_EQ(c.steps, inputs.files.TempCounter);
  }
}

class ReadListFileTest : public BuildInputSetTest {};

// An empty nested list leaves an empty entry only where its list has given
// one before; each list counts its own entries.
TEST_F(ReadListFileTest, AnEmptyNestedListCountsOnlyAfterAnEntry) {
  WriteFile("empty.lst", "");
  WriteFile("front.lst", "-lempty.lst\r\na.s\r\n");
  WriteFile("nothing.lst", "-lempty.lst\r\n");
  struct Case {
    const char* list;
    std::vector<std::string> entries;
  };
  const Case kCases[] = {
      {"-lempty.lst\r\na.s\r\n", {"A.S"}},                   // in front: nothing
      {"a.s\r\n-lempty.lst\r\n", {"A.S", ""}},               // after an entry: an empty one
      {"-lempty.lst\r\n-lmissing.lst\r\na.s\r\n", {"A.S"}},  // a missing list alike
      {"a.s\r\n-lmissing.lst\r\n", {"A.S", ""}},
      {"b.s\r\n-lfront.lst\r\n", {"B.S", "A.S"}},               // front of a nested list
      {"b.s\r\n-lnothing.lst\r\nc.s\r\n", {"B.S", "", "C.S"}},  // nested twice, nothing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.list);
    WriteFile("outer.lst", c.list);
    Inputs inputs;
    std::vector<std::string> entries;
    ASSERT_TRUE(ReadListFile(inputs.files, "OUTER.LST", inputs.set, entries, inputs.message));
    EXPECT_EQ(c.entries, entries);
  }
}

TEST_F(ReadListFileTest, NestedListsExpandInPlace) {
  WriteFile("outer.lst", "a.s\r\n-lempty.lst\r\n-lmissing.lst\r\n-lsub/inner.lst\r\nb.s");
  WriteFile("empty.lst", ";nothing\r\n");
  WriteFile("sub/inner.lst", "-lother.lst\r\n");
  WriteFile("other.lst", "c.s\r\n");        // a nested name is taken from the current directory,
  WriteFile("sub/other.lst", "wrong\r\n");  // not from the directory of the list naming it
  Inputs inputs;
  std::vector<std::string> entries = {"stale"};
  ASSERT_TRUE(ReadListFile(inputs.files, "OUTER.LST", inputs.set, entries, inputs.message));
  // A nested list that yields nothing still leaves an empty entry behind.
  EXPECT_EQ((std::vector<std::string>{"A.S", "", "", "C.S", "B.S"}), entries);
  EXPECT_EQ("", inputs.message);
  EXPECT_EQ(1, NextFileNumber(inputs.files));
  // Every list opened is recorded, nested ones included, in reading order.
  EXPECT_EQ((std::vector<std::string>{"OUTER.LST", "EMPTY.LST", "SUB/INNER.LST", "OTHER.LST"}),
            inputs.set.ListNamesRead);
  EXPECT_EQ(4u, inputs.set.ListFilesRead.size());
}

TEST_F(ReadListFileTest, MissingListGivesNothingAndNoMessage) {
  Inputs inputs;
  std::vector<std::string> entries = {"stale"};
  EXPECT_TRUE(ReadListFile(inputs.files, "NOPE.LST", inputs.set, entries, inputs.message));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ("", inputs.message);
  EXPECT_TRUE(inputs.set.ListNamesRead.empty());
  EXPECT_EQ(1, NextFileNumber(inputs.files));
}

}  // namespace
