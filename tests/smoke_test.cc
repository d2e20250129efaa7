// A first end-to-end check that the support code runs the binary, and runs
// in this process that follow one another.
#include <cstddef>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support.h"

class Smoke : public ScratchTest {};

TEST_F(Smoke, MergesTwoModules) {
  WriteFile("a.s", "A\r\n");
  WriteFile("b.s", "B\n");
  RunResult run = RunBinary({"-oout.s", "a.s", "b.s"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("out.s"), CrLf({"A", "B"}));
  RunResult again = RunInProcess({"-oout2.s", "a.s", "b.s"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(ReadFile("out2.s"), CrLf({"A", "B"}));
  EXPECT_EQ(again.out.substr(0, 7), "Brindle");
}

// Runs one after another in this process: nothing of a run outlives it, so
// each ends exactly as the built binary, started afresh, ends on the same
// files, whatever ran before it.
class InProcessRuns : public ScratchTest {
 protected:
  // The scratch directory emptied and the modules written again.
  static void LayOut() {
    for (const std::string& name : ListFiles()) RemoveTree(name);
    WriteFile("a.s", CrLf({"\tA"}));
    WriteFile("b.s", CrLf({"\tB"}));
    WriteFile("symbols.s", CrLf({";#IFDEF PAL", "\tPAL", ";#ENDIF", ";#IFDEF NTSC", "\tNTSC",
                                 ";#ENDIF", "\tALWAYS"}));
    WriteFile("define.s", CrLf({";#DEFINE NTSC"}));
    WriteFile("undefine.s", CrLf({";#UNDEF NTSC"}));
    WriteFile("longassertmodule.s", CrLf({"\tBEFORE", ";#ASSERT stop here", "\tAFTER"}));
    WriteFile("list.lst", CrLf({"b.s"}));
  }

  // The descriptors this process holds.
  static std::size_t OpenDescriptors() { return ListFiles("/proc/self/fd").size(); }
};

TEST_F(InProcessRuns, EachRunEndsAsIfItRanAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> first;
    std::vector<std::string> second;  // writes two.s, and two.d with -m
    std::string output;               // what two.s then holds
    std::string rules;                // what two.d then holds
  };
  const Case kCases[] = {
      {"symbols from -d and DEFINE",
       {"-dPAL", "-oone.s", "define.s", "symbols.s"},
       {"-otwo.s", "symbols.s"},
       CrLf({"\tALWAYS"}),
       "<missing>"},
      {"a symbol removed by UNDEF",
       {"-dNTSC", "-oone.s", "undefine.s", "symbols.s"},
       {"-dNTSC", "-otwo.s", "symbols.s"},
       CrLf({"\tNTSC", "\tALWAYS"}),
       "<missing>"},
      {"a run stopped by ASSERT with a temporary output and module open",
       {"-olongoutputname.s", "-v", "a.s", "longassertmodule.s", "b.s"},
       {"-otwo.s", "a.s", "b.s"},
       CrLf({"\tA", "\tB"}),
       "<missing>"},
      {"a fatal stop", {"-onowhere/one.s", "a.s"}, {"-otwo.s", "a.s"}, CrLf({"\tA"}), "<missing>"},
      {"a quiet run", {"-q", "-oone.s", "a.s"}, {"-otwo.s", "a.s"}, CrLf({"\tA"}), "<missing>"},
      {"directives ignored, comments stripped and lines commented out",
       {"-n", "-s", "-c", "-oone.s", "symbols.s"},
       {"-otwo.s", "symbols.s"},
       CrLf({"\tALWAYS"}),
       "<missing>"},
      {"a traced line",
       {"-oone.s", "-w2", "a.s", "b.s"},
       {"-otwo.s", "a.s"},
       CrLf({"\tA"}),
       "<missing>"},
      {"the lists read",
       {"-oone.s", "-mone.d", "-llist.lst", "a.s"},
       {"-otwo.s", "-mtwo.d", "a.s"},
       CrLf({"\tA"}),
       "two.s: a.s\na.s:\n"},
      {"the help text", {"--help"}, {"-otwo.s", "a.s"}, CrLf({"\tA"}), "<missing>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LayOut();
    RunResult aloneFirst = RunBinary(c.first);
    RunResult alone = RunBinary(c.second);
    EXPECT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ(c.output, ReadFile("two.s"));
    EXPECT_EQ(c.rules, ReadFile("two.d"));

    LayOut();
    const std::size_t descriptors = OpenDescriptors();
    RunResult first = RunInProcess(c.first);
    EXPECT_EQ(descriptors, OpenDescriptors()) << "no file of the first run is left open";
    RunResult second = RunInProcess(c.second);
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_EQ(aloneFirst.status, first.status);
    EXPECT_EQ(aloneFirst.out, first.out);
    EXPECT_EQ(aloneFirst.err, first.err);
    EXPECT_EQ(alone.status, second.status);
    EXPECT_EQ(alone.out, second.out);
    EXPECT_EQ(alone.err, second.err);
    EXPECT_EQ(0u, second.out.rfind("Brindle v1.4 ", 0)) << "the banner comes first";
    EXPECT_EQ(c.output, ReadFile("two.s"));
    EXPECT_EQ(c.rules, ReadFile("two.d"));
  }
}
