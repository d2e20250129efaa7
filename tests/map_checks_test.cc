// --map against the output on disk: a merge that is not the file the
// assembler read maps nothing, and says where the two first differ.
#include <unistd.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

class MapChecksOutput : public ScratchTest {};

TEST_F(MapChecksOutput, NamesTheFirstLineThatDiffersAndPassesTheMessagesThrough) {
  const std::string messages =
      "out.s: Assembler messages:\nout.s:3: Error: unknown mnemonic `blink'\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;  // of the map; the build had -dPAL
    std::string file, bytes;           // a file given new bytes after the build, if any
    const char* line;                  // the line named
    std::string shown;                 // what is said of it
  };
  const std::vector<Case> cases = {
      {"another symbol",
       {"-dNTSC"},
       "",
       "",
       "2",
       R"(the file has "\tmove.w\t#50,d0" where they give "\tmove.w\t#60,d0")"},
      {"another mode",
       {"-dPAL", "-c"},
       "",
       "",
       "2",
       R"(the file has "\tmove.w\t#50,d0" where they give ";;#IFDEF PAL")"},
      {"a line added to a module",
       {"-dPAL"},
       "b.s",
       "\tblink\td0\r\n\trts\r\n\tnop\r\n",
       "5",
       R"(the file has no more lines where they give "\tnop")"},
      {"a line removed from a module",
       {"-dPAL"},
       "b.s",
       "\tblink\td0\r\n",
       "4",
       R"(the file has "\trts" where they give no more lines)"},
      {"an output with LF line ends",
       {"-dPAL"},
       "out.s",
       "Start:\n\tmove.w\t#50,d0\n",
       "1",
       R"(the file has "Start:" with a line end other than CR LF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("a.s",
              "Start:\r\n;#IFDEF PAL\r\n\tmove.w\t#50,d0\r\n;#ELSE\r\n\tmove.w\t#60,d0\r\n"
              ";#ENDIF\r\n");
    WriteFile("b.s", "\tblink\td0\r\n\trts\r\n");
    ASSERT_EQ(RunBinary({"-q", "-oout.s", "a.s", "b.s", "-dPAL"}).status, 0);
    if (!c.file.empty()) WriteFile(c.file, c.bytes);
    std::vector<std::string> arguments = {"--map", "-q", "-oout.s", "a.s", "b.s"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult mapped = RunBinary(arguments, nullptr, messages);
    EXPECT_EQ(mapped.status, 1);
    EXPECT_EQ(mapped.out, messages);
    EXPECT_EQ(mapped.err, "out.s:" + std::string(c.line) +
                              ": error: the options differ from the build's, or a module has "
                              "changed since: " +
                              c.shown + "; nothing is mapped\n");
  }

  // The build's own options map, and without an output there is nothing to
  // compare with.
  ASSERT_EQ(RunBinary({"-q", "-oout.s", "a.s", "b.s", "-dPAL"}).status, 0);
  RunResult same = RunBinary({"--map", "-oout.s", "a.s", "b.s", "-dPAL"}, nullptr, messages);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "out.s: Assembler messages:\nb.s:1: Error: unknown mnemonic `blink'\n");
  ASSERT_EQ(RunBinary({"-q", "-ogone.s", "a.s", "b.s", "-dNTSC"}).status, 0);
  ASSERT_EQ(unlink("gone.s"), 0);
  RunResult none =
      RunBinary({"--map", "-ogone.s", "a.s", "b.s", "-dNTSC"}, nullptr, "gone.s:2: Error: x\n");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "a.s:5: Error: x\n");
}

}  // namespace
