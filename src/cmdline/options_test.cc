// Tests of ReadOptions: every flag and option value read from one command line.
#include "cmdline/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/command_line.h"

namespace {

// A list of values with "|" between each two.
std::string Shown(const std::vector<std::string>& values) {
  std::string shown;
  for (std::size_t k = 0; k < values.size(); ++k) shown += (k > 0 ? "|" : "") + values[k];
  return shown;
}

void Describe(const char* label, const OptionValues& option, std::string& text) {
  if (!option.Given && option.Values.empty() && option.TypedValues.empty()) return;
  text += std::string(" ") + label + (option.Given ? "=" : "(not given)=") + Shown(option.Values) +
          "/" + Shown(option.TypedValues);
}

// Every field that differs from a fresh Options, in a fixed order, so that a
// flag set by the wrong token shows up in every case.
std::string Describe(const Options& options) {
  std::string text;
  if (options.HelpWanted) text += " help";
  if (options.VersionWanted) text += " version";
  if (options.QuietMode) text += " quiet";
  if (options.NoDirectives) text += " nodir";
  if (options.CommentMode) text += " comment";
  if (options.SmallMode) text += " small";
  if (options.VerboseMode) text += " verbose";
  Describe("o", options.Output, text);
  Describe("m", options.Dependency, text);
  if (options.TraceGiven) text += " w";
  if (options.TracedLine != 0) text += " line=" + std::to_string(options.TracedLine);
  if (!options.Symbols.empty()) text += " d=" + Shown(options.Symbols);
  if (options.NamesGiven) text += " names";
  if (!options.Names.empty()) text += "=" + Shown(options.Names);
  if (options.ListsGiven) text += " lists";
  if (!options.ListNames.empty()) text += "=" + Shown(options.ListNames);
  for (const auto& [option, name] : options.DetachedLists)
    text += " detached=" + option + " " + name;
  for (const auto& [option, name] : options.DetachedSymbols)
    text += " detached=" + option + " " + name;
  if (!options.IgnoredOptions.empty()) text += " ignored=" + Shown(options.IgnoredOptions);
  return text.empty() ? text : text.substr(1);
}

TEST(ReadOptions, ReadsEveryOptionFromItsTokens) {
  struct Case {
    std::vector<std::string> arguments;
    const char* options;  // as Describe shows them; "" for nothing set
  };
  const Case kCases[] = {
      {{}, ""},
      // Each flag by its short key, its long key and any longer token
      // beginning with either; a letter case is as good as the other.
      {{"-q"}, "quiet"},
      {{"-Q"}, "quiet"},
      {{"-qx"}, "quiet"},
      {{"--quiet"}, "quiet"},
      {{"--QUIET"}, "quiet"},
      {{"--quietly"}, "quiet"},
      {{"-n"}, "nodir"},
      {{"-N"}, "nodir"},
      {{"--nodir"}, "nodir"},
      {{"--NoDir"}, "nodir"},
      {{"--nodirectives"}, "nodir"},
      {{"-c"}, "comment"},
      {{"-C"}, "comment"},
      {{"--comment"}, "comment"},
      {{"--commented"}, "comment"},
      {{"-s"}, "small"},
      {{"-S"}, "small"},
      {{"--small"}, "small"},
      {{"--SMALLEST"}, "small"},
      {{"-v"}, "verbose"},
      {{"-V"}, "verbose"},
      {{"-verbose"}, "verbose"},
      {{"-version"}, "verbose"},  // one hyphen: the short key -v
      {{"--help"}, "help"},
      {{"--HELP"}, "help"},
      {{"--helpme"}, "help"},
      {{"--version"}, "version"},
      {{"--Versions"}, "version"},
      {{"-q", "-n", "-c", "-s", "-v", "--help", "--version"},
       "help version quiet nodir comment small verbose"},
      // Two hyphens and a short key, a shortened long key, or a long key
      // with one hyphen match nothing, and are passed over.
      {{"--q", "--n", "--c", "--s", "--v", "--w12", "--d"},
       "ignored=--q|--n|--c|--s|--v|--w12|--d"},
      {{"--quie", "--nodi", "--comm", "--smal", "--hel", "--versio"},
       "ignored=--quie|--nodi|--comm|--smal|--hel|--versio"},
      {{"-help"}, "ignored=-help"},
      {{"--verbose"}, "ignored=--verbose"},
      // Only a token's beginning counts: "-cs" is -c and nothing more.
      {{"-cs"}, "comment"},
      {{"-sc"}, "small"},
      {{"-c", "-s"}, "comment small"},
      // -o and -m: the values, upper-cased and as typed.
      {{"-oGame.s"}, "o=GAME.S/Game.s"},
      {{"-OGame.s"}, "o=GAME.S/Game.s"},
      {{"-mDeps.d"}, "m=DEPS.D/Deps.d"},
      {{"-MDeps.d"}, "m=DEPS.D/Deps.d"},
      {{"-o"}, "o=/"},
      {{"-oA.s", "-OB.s"}, "o=A.S|B.S/A.s|B.s"},
      {{"-omy Out.s", "-mMy Deps.d"}, "o=\"MY OUT.S\"/\"my Out.s\" m=\"MY DEPS.D\"/\"My Deps.d\""},
      // -w: one line number from 1 up; anything else is given with line 0.
      {{"-w12"}, "w line=12"},
      {{"-W12"}, "w line=12"},
      {{"-w007"}, "w line=7"},
      {{"-w18446744073709551615"}, "w line=18446744073709551615"},
      {{"-w18446744073709551616"}, "w line=18446744073709551615"},  // kept at the largest
      {{"-w0"}, "w"},
      {{"-w"}, "w"},
      {{"-w", "12"}, "w names=12"},
      {{"-w12x"}, "w"},
      {{"-w-3"}, "w"},
      {{"-w3", "-w4"}, "w"},
      // -d: the values, upper-cased; empty values as the lookup leaves them.
      {{"-dPal", "-Dntsc"}, "d=PAL|NTSC"},
      {{"-d", "-dA"}, "d=A"},
      {{"-dA", "-d"}, "d=A|"},
      {{"-d"}, ""},
      // Bare names and -l lists, each in command-line order.
      {{"b.s", "-lOne.lst", "A.s", "-Ltwo.lst"}, "names=B.S|A.S lists=ONE.LST|TWO.LST"},
      {{"-l"}, "lists"},
      {{"a.s", "", "b.s"}, "names=A.S||B.S"},
      // A -l or -d with nothing attached makes the name after it a module.
      {{"-l", "game.lst"}, "names=GAME.LST lists detached=-l game.lst"},
      {{"-D", "Pal"}, "names=PAL detached=-D Pal"},
      {{"-l", "-q", "mod.s"}, "quiet names=MOD.S lists"},  // an option after -l is no name
      {{"-d", "-q", "mod.s"}, "quiet names=MOD.S"},
      // A token that begins with "-" and that no option takes is passed over;
      // one an option takes by its prefix is that option.
      {{"-x", "-", "---Quiet"}, "ignored=-x|-|---Quiet"},
      {{"--quietly", "-qx", "--smallest"}, "quiet small"},
      {{"--check", "--map"}, ""},  // flags this table does not show, but taken
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(c.options, Describe(ReadOptions(ReadCommandLine(c.arguments))));
  }
}

// A value is kept unless it is empty and no value came before it; a 0xFF
// byte cuts a token even inside double quotes.
TEST(ReadOptions, AnEmptyValueCountsOnlyAfterAnother) {
  struct Case {
    std::vector<std::string> arguments;
    const char* options;  // as Describe shows them
  };
  const Case kCases[] = {
      {{"-o", "-oX.S"}, "o=X.S/X.S"},                 // the empty first value vanishes
      {{"-oX.S", "-o"}, "o=X.S|/X.S|"},               // a later empty value is a second value
      {{"-o", "-o"}, "o=/"},                          // no value at all
      {{"-m", "-mA.d", "-m"}, "m=A.D|/A.d|"},         // -m alike
      {{"-dA", "-d", "-dB"}, "d=A||B"},               // the empty symbol is seeded in its place
      {{"-d", "-d", "-dA"}, "d=A"},                   // however many empty values lead
      {{"\"a\377b c.s\""}, "names=\"A|B C.S\""},      // a quoted name cut at the 0xFF
      {{"-o\"x\377y.s\""}, "o=\"X/\"x names=Y.S\""},  // the rest of an output name is a name
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(c.options, Describe(ReadOptions(ReadCommandLine(c.arguments))));
  }
}

// --check names the long option one edit away from a token no option takes.
TEST(NearestLongOption, IsOneEditAwayLetterCaseIgnored) {
  struct Case {
    const char* token;
    const char* option;  // "" for none
  };
  const Case kCases[] = {
      {"--smal", "--small"},       // a letter left out
      {"--QUIT", "--quiet"},       // in either letter case
      {"--qiuet", "--quiet"},      // two neighbours swapped
      {"---check", "--check"},     // a hyphen too many
      {"--nodri", "--nodir"},      // swapped at the end
      {"--mpa", "--map"},          // swapped in a short one
      {"--comemnt", "--comment"},  // swapped in a long one
      {"--smlla", ""},             // two edits
      {"-x", ""},                  // short options are not guessed at
      {"--verison", "--version"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(c.option, NearestLongOption(c.token));
  }
}

}  // namespace
