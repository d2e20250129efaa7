// Tests of the dependency file's rules and the quoting Make needs.
#include "driver/dependency_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MakeQuoted, EscapesBlanksDollarsAndHashes) {
  struct Case {
    const char* name;
    const char* quoted;
  };
  // The last row mixes all three: the blank and "#" gain a backslash, "$" is doubled, and the
  // slash and parentheses stay as they are.
  const Case kCases[] = {
      {"main.s", "main.s"},
      {"my game.s", "my\\ game.s"},
      {"a  b.s", "a\\ \\ b.s"},
      {"$fx.s", "$$fx.s"},
      {"#1.s", "\\#1.s"},
      {"src/$(x) #y.s", "src/$$(x)\\ \\#y.s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.quoted, MakeQuoted(c.name));
  }
}

TEST(DependencyRules, OneRuleThenAnEmptyRulePerPrerequisite) {
  // "$fx.s" has to be quoted in both places, as a prerequisite and as the target of its own empty
  // rule.
  EXPECT_EQ(
      "My\\ Game.s: game.lst src/main.s $$fx.s\n"
      "game.lst:\n"
      "src/main.s:\n"
      "$$fx.s:\n",
      DependencyRules("My Game.s", {"game.lst", "src/main.s", "$fx.s"}));
}

}  // namespace
