// Tests of the symbol list: symbols are whole entries.
#include "directives/symbol_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdline/command_line.h"

namespace {

// Lists and symbols written with "|" standing for ListSeparator.
std::string Joined(const std::string& text) {
  std::string joined = text;
  std::replace(joined.begin(), joined.end(), '|', ListSeparator);
  return joined;
}

TEST(SymbolList, EntriesAreWholeSymbols) {
  struct Step {
    char operation;  // 'D' DefineSymbol, 'U' UndefineSymbol
    const char* symbol;
  };
  struct Case {
    const char* seed;
    std::vector<Step> steps;
    const char* listAfter;
    std::vector<const char*> defined;
    std::vector<const char*> notDefined;
  };
  const Case kCases[] = {
      // A part of an entry is no symbol of its own.
      {"FASTSOUND", {}, "FASTSOUND", {"FASTSOUND"}, {"SOUND", "FAST", "S", "FASTSOUN"}},
      {"FASTSOUND", {{'D', "SOUND"}}, "FASTSOUND|SOUND", {"FASTSOUND", "SOUND"}, {}},
      {"FASTSOUND", {{'U', "SOUND"}}, "FASTSOUND", {"FASTSOUND"}, {"SOUND"}},
      {"SOUND", {}, "SOUND", {"SOUND"}, {"sound", "SOUND "}},  // bytes compared exactly
      // UNDEF removes every equal entry, first, middle or last.
      {"PAL|SOUND|PAL", {{'U', "PAL"}}, "SOUND", {"SOUND"}, {"PAL"}},
      {"A|B|C", {{'U', "B"}}, "A|C", {"A", "C"}, {"B"}},
      {"A|B", {{'D', "X"}, {'U', "X"}}, "A|B", {"A", "B"}, {"X"}},
      {"SOUND", {{'U', "SOUND"}}, "", {}, {"SOUND"}},
      // Empty entries stay where they are and never match.
      {"A|", {}, "A|", {"A"}, {""}},
      {"A||B", {{'U', "A"}}, "|B", {"B"}, {""}},
      {"A||X", {{'U', "X"}}, "A|", {"A"}, {"X"}},
      {"A|", {{'D', ""}, {'U', ""}}, "A|", {"A"}, {""}},
      // A lone empty entry joins to the empty text, the empty list.
      {"A|", {{'U', "A"}, {'D', "B"}}, "B", {"B"}, {"A"}},
      {"|X", {{'U', "X"}, {'D', "B"}}, "B", {"B"}, {"X"}},
      {"A|", {{'U', "A"}, {'D', "B"}, {'D', "C"}, {'U', "B"}}, "C", {"C"}, {"B"}},
      // Defining a defined name, or undefining an absent one, changes nothing.
      {"", {{'D', "X"}, {'D', "X"}}, "X", {"X"}, {}},
      {"A|B", {{'U', "X"}, {'D', "B"}}, "A|B", {"A", "B"}, {"X"}},
      {"", {{'D', "TWO WORDS"}}, "TWO WORDS", {"TWO WORDS"}, {"TWO", "WORDS"}},
      // A symbol holding the separator is compared whole.
      {"", {{'D', "A|B"}}, "A|B", {"A|B"}, {"A", "B"}},
      {"A|B|C", {{'D', "A|B"}}, "A|B|C|A|B", {"A", "B", "C", "A|B"}, {"B|C"}},
      {"A|B|C", {{'D', "A|B"}, {'U', "B"}}, "A|C|A|B", {"A", "C", "A|B"}, {"B"}},
      {"A|B|C", {{'D', "A|B"}, {'U', "A|B"}}, "A|B|C", {"A", "B", "C"}, {"A|B"}},
      {"X|A|B", {{'D', "A|B"}, {'U', "X"}}, "A|B|A|B", {"A", "B", "A|B"}, {"X"}},
  };
  for (const Case& c : kCases) {
    std::string trace = std::string("seed ") + c.seed;
    for (const Step& step : c.steps) trace += std::string(" ") + step.operation + step.symbol;
    SCOPED_TRACE(trace);
    SeedSymbolList(Joined(c.seed));
    for (const Step& step : c.steps) {
      if (step.operation == 'D') DefineSymbol(Joined(step.symbol));
      if (step.operation == 'U') UndefineSymbol(Joined(step.symbol));
    }
    EXPECT_EQ(Joined(c.listAfter), SymbolList);
    for (const char* symbol : c.defined) EXPECT_TRUE(IsDefined(Joined(symbol))) << symbol;
    for (const char* symbol : c.notDefined) EXPECT_FALSE(IsDefined(Joined(symbol))) << symbol;
  }
  ResetSymbolList();
}

TEST(SymbolList, SeedingReplacesTheWholeList) {
  SeedSymbolList(Joined("PAL|PAL|"));
  SeedSymbolList("NTSC");
  EXPECT_FALSE(IsDefined("PAL"));
  EXPECT_TRUE(IsDefined("NTSC"));
  ResetSymbolList();
  EXPECT_EQ("", SymbolList);
  EXPECT_FALSE(IsDefined("NTSC"));
  DefineSymbol("SOUND");
  EXPECT_EQ("SOUND", SymbolList);
  ResetSymbolList();
}

}  // namespace
