// Tests of the defined symbols: symbols are whole entries.
#include "directives/symbol_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The byte that joins the "-d" values on the command line; a symbol from a
// directive may hold it and is still one entry.
constexpr char Separator = '\xFF';

// A symbol written with "|" standing for Separator.
std::string Symbol(const std::string& text) {
  std::string symbol = text;
  std::replace(symbol.begin(), symbol.end(), '|', Separator);
  return symbol;
}

// The entries of a seed written as one text, "|" between entries: "A||B" is
// three entries, the middle one empty; the empty text is no entry at all.
std::vector<std::string> SeedEntries(const std::string& text) {
  std::vector<std::string> entries;
  if (text.empty()) return entries;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('|', start)) != std::string::npos; start = end + 1)
    entries.push_back(text.substr(start, end - start));
  entries.push_back(text.substr(start));
  return entries;
}

// The symbols in byte order joined with "|", a Separator inside one shown
// as "<FF>", so that "A|B" as two symbols and "A|B" as one read apart.
std::string Listed(const SymbolSet& symbols) {
  std::vector<std::string> sorted(symbols.begin(), symbols.end());
  std::sort(sorted.begin(), sorted.end());
  std::string listed;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k > 0) listed += '|';
    for (char c : sorted[k]) {
      if (c == Separator) {
        listed += "<FF>";
      } else {
        listed += c;
      }
    }
  }
  return listed;
}

TEST(SymbolList, EntriesAreWholeSymbols) {
  struct Step {
    char operation;  // 'D' DefineSymbol, 'U' UndefineSymbol
    const char* symbol;
  };
  struct Case {
    const char* seed;  // the "-d" entries, "|" between them
    std::vector<Step> steps;
    const char* listAfter;  // the symbols defined after, as Listed shows them
    std::vector<const char*> defined;
    std::vector<const char*> notDefined;
  };
  const Case kCases[] = {
      // A part of an entry is no symbol of its own.
      {"FASTSOUND", {}, "FASTSOUND", {"FASTSOUND"}, {"SOUND", "FAST", "S", "FASTSOUN"}},
      {"FASTSOUND", {{'D', "SOUND"}}, "FASTSOUND|SOUND", {"FASTSOUND", "SOUND"}, {}},
      {"FASTSOUND", {{'U', "SOUND"}}, "FASTSOUND", {"FASTSOUND"}, {"SOUND"}},
      {"SOUND", {}, "SOUND", {"SOUND"}, {"sound", "SOUND "}},  // bytes compared exactly
      // UNDEF undefines a symbol however often the seed held it.
      {"PAL|SOUND|PAL", {{'U', "PAL"}}, "SOUND", {"SOUND"}, {"PAL"}},
      {"A|B|C", {{'U', "B"}}, "A|C", {"A", "C"}, {"B"}},
      {"A|B", {{'D', "X"}, {'U', "X"}}, "A|B", {"A", "B"}, {"X"}},
      {"SOUND", {{'U', "SOUND"}}, "", {}, {"SOUND"}},
      // Empty entries define nothing.
      {"A|", {}, "A", {"A"}, {""}},
      {"A||B", {{'U', "A"}}, "B", {"B"}, {""}},
      {"A||X", {{'U', "X"}}, "A", {"A"}, {"X"}},
      {"A|", {{'D', ""}, {'U', ""}}, "A", {"A"}, {""}},
      {"A|", {{'U', "A"}, {'D', "B"}}, "B", {"B"}, {"A"}},
      {"|X", {{'U', "X"}, {'D', "B"}}, "B", {"B"}, {"X"}},
      {"A|", {{'U', "A"}, {'D', "B"}, {'D', "C"}, {'U', "B"}}, "C", {"C"}, {"B"}},
      // Defining a defined name, or undefining an absent one, changes nothing.
      {"", {{'D', "X"}, {'D', "X"}}, "X", {"X"}, {}},
      {"A|B", {{'U', "X"}, {'D', "B"}}, "A|B", {"A", "B"}, {"X"}},
      {"", {{'D', "TWO WORDS"}}, "TWO WORDS", {"TWO WORDS"}, {"TWO", "WORDS"}},
      // A symbol holding the separator is compared whole.
      {"", {{'D', "A|B"}}, "A<FF>B", {"A|B"}, {"A", "B"}},
      {"A|B|C", {{'D', "A|B"}}, "A|A<FF>B|B|C", {"A", "B", "C", "A|B"}, {"B|C"}},
      {"A|B|C", {{'D', "A|B"}, {'U', "B"}}, "A|A<FF>B|C", {"A", "C", "A|B"}, {"B"}},
      {"A|B|C", {{'D', "A|B"}, {'U', "A|B"}}, "A|B|C", {"A", "B", "C"}, {"A|B"}},
      {"X|A|B", {{'D', "A|B"}, {'U', "X"}}, "A|A<FF>B|B", {"A", "B", "A|B"}, {"X"}},
  };
  for (const Case& c : kCases) {
    std::string trace = std::string("seed ") + c.seed;
    for (const Step& step : c.steps) trace += std::string(" ") + step.operation + step.symbol;
    SCOPED_TRACE(trace);
    SymbolSet symbols = SeedSymbolList(SeedEntries(c.seed));
    for (const Step& step : c.steps) {
      if (step.operation == 'D') DefineSymbol(symbols, Symbol(step.symbol));
      if (step.operation == 'U') UndefineSymbol(symbols, Symbol(step.symbol));
    }
    EXPECT_EQ(c.listAfter, Listed(symbols));
    for (const char* symbol : c.defined) EXPECT_TRUE(IsDefined(symbols, Symbol(symbol))) << symbol;
    for (const char* symbol : c.notDefined)
      EXPECT_FALSE(IsDefined(symbols, Symbol(symbol))) << symbol;
  }
}

TEST(SymbolList, SeedingDefinesEachNonEmptyEntry) {
  SymbolSet symbols = SeedSymbolList({"PAL", "PAL", ""});
  EXPECT_EQ("PAL", Listed(symbols));
  // A new seed replaces the whole set.
  symbols = SeedSymbolList({"NTSC"});
  EXPECT_EQ("NTSC", Listed(symbols));
  // A bare -d alone defines nothing; nor does no -d.
  for (const std::vector<std::string>& seed :
       {std::vector<std::string>{""}, std::vector<std::string>{}}) {
    SCOPED_TRACE(seed.size());
    symbols = SeedSymbolList(seed);
    EXPECT_EQ("", Listed(symbols));
    EXPECT_FALSE(IsDefined(symbols, ""));
  }
}

}  // namespace
