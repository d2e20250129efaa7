// GNU make reads the dependency file -m writes: a name with a blank, a "#"
// or a "$" stays one name, and touching such a module makes the output out
// of date; a module outside the current directory is named so that the
// rules hold after the whole tree is moved elsewhere.
#include <gtest/gtest.h>
#include <utime.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

class MakeReadsRulesTest : public ScratchTest {};

void SetTime(const std::string& name, time_t when) {
  struct utimbuf times = {when, when};
  ASSERT_EQ(0, utime(name.c_str(), &times)) << name;
}

// With the rules of out.d and a Makefile whose recipe for out.s says when
// make runs it: out.s newer than every module is up to date, and touching
// any one module makes make run the recipe.
void ExpectRemadeOnlyWhenTouched(const std::vector<std::string>& modules) {
  for (const std::string& module : modules) SetTime(module, 1000000000);
  SetTime("out.s", 1000000100);
  RunResult upToDate = RunProgram("/usr/bin/make", {"out.s"});
  EXPECT_EQ(0, upToDate.status) << upToDate.err;
  EXPECT_EQ("", upToDate.err);
  EXPECT_EQ(std::string::npos, upToDate.out.find("remade")) << upToDate.out;
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    SetTime(module, 1000000200);
    RunResult touched = RunProgram("/usr/bin/make", {"out.s"});
    EXPECT_EQ(0, touched.status) << touched.err;
    EXPECT_EQ("remade out.s\n", touched.out);
    SetTime(module, 1000000000);
  }
}

TEST_F(MakeReadsRulesTest, OddNamesStayOneNameAndATouchedModuleRebuilds) {
  if (RunProgram("/usr/bin/make", {"--version"}).status != 0) GTEST_SKIP() << "no GNU make";
  const char* const modules[] = {"my game.s", "#1.s", "$fx.s"};
  for (const char* module : modules) WriteFile(module, "\tNOP\r\n");
  RunResult build = RunBinary({"-q", "-oout.s", "-mout.d", "my game.s", "#1.s", "$fx.s"});
  ASSERT_EQ(0, build.status) << build.err;
  WriteFile("Makefile", "include out.d\nout.s:\n\t@echo remade $@\n");
  ExpectRemadeOnlyWhenTouched({"my game.s", "#1.s", "$fx.s"});
}

// The rules of a build in project/build that merges ../video.s and a module
// of a library beside the project; the whole tree is then moved, and make
// run where the build was still finds every module and rebuilds when one is
// touched.
TEST_F(MakeReadsRulesTest, ModulesOutsideTheDirectoryHoldAfterAMove) {
  if (RunProgram("/usr/bin/make", {"--version"}).status != 0) GTEST_SKIP() << "no GNU make";
  WriteFile("tree/project/video.s", "\tNOP\r\n");
  WriteFile("tree/lib/sound.s", "\tRTS\r\n");
  WriteFile("tree/project/build/main.s", "\tBRA\r\n");
  ASSERT_EQ(0, chdir("tree/project/build"));
  RunResult build =
      RunBinary({"-q", "-oout.s", "-mout.d", "main.s", "..\\video.s", "../../lib/sound.s"});
  ASSERT_EQ(0, build.status) << build.err;
  EXPECT_EQ("out.s: main.s ../video.s ../../lib/sound.s\nmain.s:\n../video.s:\n"
            "../../lib/sound.s:\n",
            ReadFile("out.d"));
  WriteFile("Makefile", "include out.d\nout.s:\n\t@echo remade $@\n");
  ASSERT_EQ(0, chdir(dir_.c_str()));
  ASSERT_EQ(0, rename("tree", "moved"));
  ASSERT_EQ(0, chdir("moved/project/build"));
  ExpectRemadeOnlyWhenTouched({"main.s", "../video.s", "../../lib/sound.s"});
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

}  // namespace
