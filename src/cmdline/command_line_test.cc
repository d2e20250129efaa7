// Tests of the command text, its tokens and the option lookup.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tokens of text by the callers' sequence: a counting call, then a
// storing call into an array of that size; both calls must agree.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> untouched = {"untouched"};
  int counted = -1;
  SplitCommandLine(text, untouched, 0, counted);
  EXPECT_EQ(std::vector<std::string>{"untouched"}, untouched) << "a counting call stores nothing";
  EXPECT_GE(counted, 0);
  std::vector<std::string> tokens;
  if (counted <= 0) return tokens;
  tokens.resize(static_cast<std::size_t>(counted));
  int stored = -1;
  SplitCommandLine(text, tokens, 1, stored);
  EXPECT_EQ(counted, stored);
  return tokens;
}

// A command line whose upper-cased text is given as it stands, split as
// ReadCommandLine splits it; the typed spelling is the same text.
CommandLine CommandLineOf(const std::string& commandText) {
  CommandLine commandLine;
  commandLine.CommandText = commandLine.TypedCommandText = commandText;
  commandLine.Tokens = commandLine.TypedTokens = SplitList(commandText);
  return commandLine;
}

TEST(SplitCommandLine, CutsAtBlanksOutsideQuotesAndAtEverySeparator) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case kCases[] = {
      {"", {}},                                             // empty text: no tokens
      {"   ", {}},                                          // blanks only: no tokens
      {"A.S B.S", {"A.S", "B.S"}},                          // one blank separates
      {"A.S  B.S", {"A.S", "", "B.S"}},                     // two blanks: one empty token
      {"A.S   B.S", {"A.S", "", "", "B.S"}},                // three blanks: two empty tokens
      {"  A.S B.S   ", {"A.S", "B.S"}},                     // blanks at both ends dropped
      {"\tA.S\t B.S", {"\tA.S\t", "B.S"}},                  // a tab is no blank
      {"-O\"MY OUT.S\" A.S", {"-O\"MY OUT.S\"", "A.S"}},    // quotes hold blanks and stay
      {"\"A B\"C D", {"\"A B\"C", "D"}},                    // a token runs on past a quote
      {"A.ASM \"B.ASM C.ASM", {"A.ASM", "\"B.ASM C.ASM"}},  // unbalanced quote keeps the rest
      {"A\377B", {"A", "B"}},                     // a separator already in the text splits
      {"\"A\377B\"", {"\"A", "B\""}},             // ... even inside quotes
      {"\"A\377B C\" D", {"\"A", "B C\"", "D"}},  // ... and the quotes still pair across it
      {"A\377\377B", {"A", "", "B"}},             // two separators: an empty entry
      {"\377", {"", ""}},                         // a lone separator: two empty tokens
      {"A\377B C", {"A", "B", "C"}},              // a joined list's entries are split at blanks too
      {"A \377", {"A", "", ""}},  // a blank before a trailing separator is not trimmed
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.tokens, Tokens(c.text));
  }
}

TEST(GetOption, MatchesTokensByPrefix) {
  struct Case {
    const char* commandText;
    const char* key;
    bool found;
    const char* values;
  };
  const Case kCases[] = {
      {"-Q", "Q", true, ""},                                // the option alone
      {"-QUIET", "Q", true, "UIET"},                        // the short key matches the long form
      {"-QX", "Q", true, "X"},                              // and any longer token
      {"--Q", "Q", false, ""},                              // "--Q" does not begin with "-Q"
      {"--Q", "-QUIET", false, ""},                         // nor with "--QUIET"
      {"--QUIET", "-QUIET", true, ""},                      // the long key
      {"-QUIET", "-QUIET", false, ""},                      // one hyphen is not enough for it
      {"Q.S", "Q", false, ""},                              // a bare token is no option
      {"\"-Q\"", "Q", false, ""},                           // nor is a quoted one
      {"", "Q", false, ""},                                 // empty command line
      {"   ", "", false, ""},                               // blanks only: not even a bare token
      {"-DA  -DB", "D", true, "A\377B"},                    // the empty token between adds nothing
      {"-D -DA", "D", true, "A"},                           // a first empty value adds nothing
      {"-DA -D", "D", true, "A\377"},                       // a later one adds an empty entry
      {"-DA -D -DB", "D", true, "A\377\377B"},              // ... in its place
      {"-O OUT.S", "O", true, ""},                          // a blank after -O leaves no value
      {"-D\"A B\"", "D", true, "\"A B\""},                  // a quoted value keeps its quotes
      {"B.S -LL.LST A.S -OOUT.S", "", true, "B.S\377A.S"},  // bare tokens in order
      {"B.S -LL.LST A.S -LM.LST", "L", true, "L.LST\377M.LST"},
      {"A.S  B.S", "", true, "A.S\377\377B.S"},  // the empty token is a bare token
      {"-OA.S", "", false, ""},                  // no bare token at all
      {"-X", "", false, ""},                     // an unknown option is no name either
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.commandText) + " key " + c.key);
    CommandLine commandLine = CommandLineOf(c.commandText);
    std::string values = "stale";
    bool found = !c.found;
    GetOption(commandLine, c.key, values, found);
    EXPECT_EQ(c.found, found);
    EXPECT_EQ(c.values, values);
    EXPECT_EQ(c.found, OptionGiven(commandLine, c.key));
  }
}

TEST(ReadCommandLine, JoinsArgumentsAndUpperCases) {
  struct Case {
    std::vector<std::string> arguments;
    const char* commandText;
    const char* typedText;
  };
  const Case kCases[] = {
      {{}, "", ""},                                                    // no arguments
      {{"-ogame.s", "main.s"}, "-OGAME.S MAIN.S", "-ogame.s main.s"},  // single blanks
      {{"a.s", "", "b.s"}, "A.S  B.S", "a.s  b.s"},              // an empty argument as it stands
      {{"-omy out.s"}, "-O\"MY OUT.S\"", "-o\"my out.s\""},      // option letter stays outside
      {{"my file.s"}, "\"MY FILE.S\"", "\"my file.s\""},         // a bare name quoted whole
      {{"-1 x"}, "\"-1 X\"", "\"-1 x\""},                        // "-" and no letter: quoted whole
      {{"-o\"my out\".s"}, "-O\"MY OUT\".S", "-o\"my out\".s"},  // holds a quote: as it stands
      {{"\"a b.s"}, "\"A B.S", "\"a b.s"},                       // even an unbalanced one
      {{"caf\303\251.s", "\377"}, "CAF\303\251.S \377", "caf\303\251.s \377"},  // a-z only
      {{"-dFoo", "--Quiet"}, "-DFOO --QUIET", "-dFoo --Quiet"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typedText);
    CommandLine commandLine = ReadCommandLine(c.arguments);
    EXPECT_EQ(c.commandText, commandLine.CommandText);
    EXPECT_EQ(c.typedText, commandLine.TypedCommandText);
    // Both texts are split once, here, and their tokens stand one for one.
    EXPECT_EQ(Tokens(c.commandText), commandLine.Tokens);
    EXPECT_EQ(Tokens(c.typedText), commandLine.TypedTokens);
  }
}

TEST(ReadCommandLine, ArgumentWithABlankStaysOneToken) {
  CommandLine commandLine = ReadCommandLine({"-omy out.s", "my file.s", "-lmy list.lst"});
  const std::vector<std::string> expected = {"-O\"MY OUT.S\"", "\"MY FILE.S\"",
                                             "-L\"MY LIST.LST\""};
  EXPECT_EQ(expected, Tokens(commandLine.CommandText));
  EXPECT_EQ(expected, commandLine.Tokens);
}

TEST(GetTypedOption, GivesTheTypedSpelling) {
  CommandLine commandLine = ReadCommandLine({"-oMy Out.s", "Main.s", "-dPal", "x.S"});
  struct Case {
    const char* key;
    const char* upperValues;
    const char* typedValues;
  };
  const Case kCases[] = {
      {"O", "\"MY OUT.S\"", "\"My Out.s\""},
      {"", "MAIN.S\377X.S", "Main.s\377x.S"},
      {"D", "PAL", "Pal"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    std::string values;
    bool found = false;
    GetOption(commandLine, c.key, values, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(c.upperValues, values);
    GetTypedOption(commandLine, c.key, values, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(c.typedValues, values);
  }
}

TEST(UpperCase, ChangesOnlyAToZ) {
  struct Case {
    char byte;
    char upper;
  };
  const Case kCases[] = {
      {'`', '`'},        // just below a
      {'a', 'A'},        // the edges of a to z
      {'z', 'Z'},        //
      {'{', '{'},        // just above z
      {'@', '@'},        // just below A
      {'A', 'A'},        // capitals stay
      {'Z', 'Z'},        //
      {'[', '['},        // just above Z
      {'\xFF', '\xFF'},  // the separator, and no letter of any code page
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(std::string(1, c.upper), UpperCase(std::string(1, c.byte)));
  }
  // Every byte of a text, NUL included, on its own.
  EXPECT_EQ(std::string("`AZ{@AZ[\xFF\0M", 11), UpperCase(std::string("`az{@AZ[\xFF\0m", 11)));
}

}  // namespace
