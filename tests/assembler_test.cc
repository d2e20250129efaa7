// --map against a real assembler: GNU as for the 68000 assembles a merged
// project, and its messages piped through --map name the modules' lines.
#include <string>
#include <vector>

#include "support.h"

namespace {

class Assembler : public ScratchTest {};

TEST_F(Assembler, MapNamesTheModuleLineOfAnErrorInTheSecondModule) {
  const std::string as = FindOnPath("m68k-linux-gnu-as");
  if (as.empty()) {
    GTEST_SKIP() << "m68k-linux-gnu-as is not installed (Debian package "
                    "binutils-m68k-linux-gnu; make test installs it)";
  }
  // GNU as takes ";" between statements, so comments start with "|"; the
  // directive lines never reach the output.
  WriteFile("main.s",
            CrLf({"| Game entry point: the display, then the sound", "\t.text", "\t.globl\tStart",
                  "Start:", ";#IFDEF PAL", "\tmove.w\t#50,%d0", ";#ELSE", "\tmove.w\t#60,%d0",
                  ";#ENDIF", "\tbsr\tInitVideo", "\tbsr\tPlaySound", "\trts"}));
  WriteFile("gfx/video.s",
            "| Display set-up\nInitVideo:\n;#IFNDEF PAL\n\tmove.w\t#0x0020,0xdff1dc\n;#ENDIF\n"
            "\tmove.w\t#0x7fff,0xdff096\n\tblink\t%d0\n\trts\n");
  WriteFile("sound.s", CrLf({"PlaySound:", "\tmoveq\t#0,%d1", "\trts"}));
  const std::vector<std::string> options = {"-oout.s", "main.s", "gfx/video.s", "sound.s", "-dPAL"};

  RunResult merged = RunBinary(options);
  ASSERT_EQ(merged.status, 0) << merged.err;
  // The unknown mnemonic "blink", line 7 of gfx/video.s, is line 12 of the output.
  ASSERT_EQ(ReadFile("out.s"),
            CrLf({"| Game entry point: the display, then the sound", "\t.text", "\t.globl\tStart",
                  "Start:", "\tmove.w\t#50,%d0", "\tbsr\tInitVideo", "\tbsr\tPlaySound", "\trts",
                  "| Display set-up", "InitVideo:", "\tmove.w\t#0x7fff,0xdff096", "\tblink\t%d0",
                  "\trts", "PlaySound:", "\tmoveq\t#0,%d1", "\trts"}));

  RunResult assembled = RunProgram(as, {"-o", "out.o", "out.s"});
  EXPECT_NE(assembled.status, 0);
  ASSERT_NE(assembled.err.find("out.s:12: "), std::string::npos) << assembled.err;

  std::vector<std::string> mapArguments = {"--map"};
  mapArguments.insert(mapArguments.end(), options.begin(), options.end());
  RunResult mapped = RunBinary(mapArguments, nullptr, assembled.err);

  EXPECT_EQ(mapped.status, 0);
  EXPECT_EQ(mapped.err, "");
  EXPECT_NE(mapped.out.find("gfx/video.s:7: "), std::string::npos) << mapped.out;
  // All else, "out.s: Assembler messages:" too, byte for byte.
  EXPECT_EQ(mapped.out, ReplaceAll(assembled.err, "out.s:12:", "gfx/video.s:7:"));
}

}  // namespace
