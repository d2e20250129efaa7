// Tests of the command text, its tokens and the option lookup.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One spelling of every token of commandLine.
std::vector<std::string> Spellings(const CommandLine& commandLine, bool typed) {
  std::vector<std::string> spellings;
  for (const CommandToken& token : commandLine.Tokens)
    spellings.push_back(typed ? token.Typed : token.Upper);
  return spellings;
}

// A command line whose upper-cased text is given as it stands, split as
// ReadCommandLine splits it; the typed spelling is the same text.
CommandLine CommandLineOf(const std::string& commandText) {
  CommandLine commandLine;
  commandLine.CommandText = commandLine.TypedCommandText = commandText;
  for (const std::string& token : SplitCommandLine(commandText))
    commandLine.Tokens.push_back({token, token});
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
    EXPECT_EQ(c.tokens, SplitCommandLine(c.text));
    // A text is cut as a single entry is, every token beginning in it.
    std::vector<std::string> texts;
    for (const EntryToken& token : SplitEntries({c.text})) {
      texts.push_back(token.Text);
      EXPECT_EQ(0u, token.Entry);
    }
    EXPECT_EQ(c.tokens, texts);
  }
}

TEST(SplitEntries, ReadsTheEntriesAsOneTextCutBetweenEach) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<std::string> texts;
    std::vector<std::size_t> starts;  // the entry each token begins in
  };
  const Case kCases[] = {
      {{}, {}, {}},                          // no entries: no tokens
      {{"   "}, {}, {}},                     // blanks only: no tokens
      {{"  ", "  "}, {"", ""}, {0, 1}},      // the cut between is no blank
      {{"", ""}, {"", ""}, {0, 1}},          // two empty entries: two empty tokens
      {{"A", ""}, {"A", ""}, {0, 1}},        // an empty last entry is an empty token
      {{"", "A"}, {"", "A"}, {0, 1}},        // ... and an empty first one
      {{"  A", "B  "}, {"A", "B"}, {0, 1}},  // blanks dropped at the two ends only
      {{"A  ", "  B"},
       {"A", "", "", "", "", "B"},               // inner blanks each cut; a token
       {0, 0, 0, 1, 1, 1}},                      // after the entry's end is still in it
      {{"\"A", "B C"}, {"\"A", "B C"}, {0, 1}},  // an open quote runs on into the next entry
      {{"\"A B", "C\" D"}, {"\"A B", "C\"", "D"}, {0, 1, 1}},  // ... and closes there
      {{"\"A\377B C\""}, {"\"A", "B C\""}, {0, 0}},  // a separator in quotes cuts, quotes pair on
      {{"\"A", "B\377C D"}, {"\"A", "B", "C D"}, {0, 1, 1}},  // ... across entries too
      {{"\"A  "}, {"\"A"}, {0}},                // blanks at the end go, even in quotes
      {{"\"A ", "B "}, {"\"A ", "B"}, {0, 1}},  // ... at the very end only
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.entries));
    std::vector<std::string> texts;
    std::vector<std::size_t> starts;
    for (const EntryToken& token : SplitEntries(c.entries)) {
      texts.push_back(token.Text);
      starts.push_back(token.Entry);
    }
    EXPECT_EQ(c.texts, texts);
    EXPECT_EQ(c.starts, starts);
  }
}

TEST(AppendEntry, AnEmptyEntryCountsOnlyAfterAnother) {
  struct Case {
    std::vector<std::string> before;
    const char* entry;
    std::vector<std::string> after;
  };
  const Case kCases[] = {
      {{}, "", {}},                    // an empty entry at the very front adds nothing
      {{}, "A", {"A"}},                //
      {{"A"}, "", {"A", ""}},          // a later empty entry counts
      {{"A", ""}, "", {"A", "", ""}},  // ... every one of them
      {{"A", ""}, "B", {"A", "", "B"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.before) + " + \"" + c.entry + "\"");
    std::vector<std::string> list = c.before;
    AppendEntry(list, c.entry);
    EXPECT_EQ(c.after, list);
  }
}

TEST(GetOption, MatchesTokensByPrefix) {
  struct Case {
    const char* commandText;
    const char* key;
    bool found;
    std::vector<std::string> values;
  };
  const Case kCases[] = {
      {"-Q", "Q", true, {}},                      // the option alone
      {"-QUIET", "Q", true, {"UIET"}},            // the short key matches the long form
      {"-QX", "Q", true, {"X"}},                  // and any longer token
      {"--Q", "Q", false, {}},                    // "--Q" does not begin with "-Q"
      {"--Q", "-QUIET", false, {}},               // nor with "--QUIET"
      {"--QUIET", "-QUIET", true, {}},            // the long key
      {"-QUIET", "-QUIET", false, {}},            // one hyphen is not enough for it
      {"Q.S", "Q", false, {}},                    // a bare token is no option
      {"\"-Q\"", "Q", false, {}},                 // nor is a quoted one
      {"", "Q", false, {}},                       // empty command line
      {"   ", "", false, {}},                     // blanks only: not even a bare token
      {"-DA  -DB", "D", true, {"A", "B"}},        // the empty token between adds nothing
      {"-D -DA", "D", true, {"A"}},               // a first empty value adds nothing
      {"-DA -D", "D", true, {"A", ""}},           // a later one adds an empty entry
      {"-DA -D -DB", "D", true, {"A", "", "B"}},  // ... in its place
      {"-O OUT.S", "O", true, {}},                // a blank after -O leaves no value
      {"-D\"A B\"", "D", true, {"\"A B\""}},      // a quoted value keeps its quotes
      {"B.S -LL.LST A.S -OOUT.S", "", true, {"B.S", "A.S"}},  // bare tokens in order
      {"B.S -LL.LST A.S -LM.LST", "L", true, {"L.LST", "M.LST"}},
      {"A.S  B.S", "", true, {"A.S", "", "B.S"}},  // the empty token is a bare token
      {"-OA.S", "", false, {}},                    // no bare token at all
      {"-X", "", false, {}},                       // an unknown option is no name either
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.commandText) + " key " + c.key);
    CommandLine commandLine = CommandLineOf(c.commandText);
    OptionValues option = GetOption(commandLine, c.key);
    EXPECT_EQ(c.found, option.Given);
    EXPECT_EQ(c.values, option.Values);
    EXPECT_EQ(c.values, option.TypedValues);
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
    // The text is cut once, here, and each token keeps both spellings.
    EXPECT_EQ(SplitCommandLine(c.commandText), Spellings(commandLine, false));
    EXPECT_EQ(SplitCommandLine(c.typedText), Spellings(commandLine, true));
  }
}

TEST(ReadCommandLine, ArgumentWithABlankStaysOneToken) {
  CommandLine commandLine = ReadCommandLine({"-omy out.s", "my file.s", "-lmy list.lst"});
  const std::vector<std::string> expected = {"-O\"MY OUT.S\"", "\"MY FILE.S\"",
                                             "-L\"MY LIST.LST\""};
  EXPECT_EQ(expected, SplitCommandLine(commandLine.CommandText));
  EXPECT_EQ(expected, Spellings(commandLine, false));
}

TEST(GetOption, GivesBothSpellings) {
  CommandLine commandLine = ReadCommandLine({"-oMy Out.s", "Main.s", "-dPal", "x.S"});
  struct Case {
    const char* key;
    std::vector<std::string> upperValues;
    std::vector<std::string> typedValues;
  };
  const Case kCases[] = {
      {"O", {"\"MY OUT.S\""}, {"\"My Out.s\""}},
      {"", {"MAIN.S", "X.S"}, {"Main.s", "x.S"}},
      {"D", {"PAL"}, {"Pal"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    OptionValues option = GetOption(commandLine, c.key);
    EXPECT_TRUE(option.Given);
    EXPECT_EQ(c.upperValues, option.Values);
    EXPECT_EQ(c.typedValues, option.TypedValues);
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
