// A first end-to-end check that the support code runs the binary.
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
