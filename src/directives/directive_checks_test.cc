// Tests of the --check findings on directive lines and symbols.
#include "directives/directive_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directives/symbol_list.h"

namespace {

TEST(NearDistance, TellsOneStepFromMore) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  } cases[] = {
      {"PAL", "PAL", 0},
      {"PAL", "PLA", 1},
      {"PAL", "PAX", 1},
      {"PAL", "PA", 1},
      {"PAL", "XPAL", 1},
      {"SOUND", "SOUNDS", 1},
      {"PAL", "LAP", 2},
      {"PAL", "P", 2},
      {"DEBUG1", "DEBUG2", 1},
      {"AB", "BA", 1},
      {"ABC", "BCA", 2},
      {"", "A", 1},
      {"", "", 0},
      {"NTSC", "PAL", 2},
      {"PALX", "APLY", 2},  // a swap and a replacement are two edits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.distance, NearDistance(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.distance, NearDistance(c.b, c.a)) << c.b << " / " << c.a;
  }
}

// Checking a line never changes what the line does: the same verdicts, the
// same stack, the same symbols and stop reason as ExamineLine alone, up to
// the first stop (after which the check reads on, and the build does not).
TEST(CheckLine, GivesExamineLinesVerdictsAndState) {
  const std::vector<std::string> lines = {
      "\tnop",         ";#IFDEF PAL",  ";#IFDEF",        ";#ifndef SOUND", "x ;#ELSE",
      ";# of nibbles", ";#IFDEF\tPAL", ";#DEFINE SOUND", ";#UNDEF PAL",    ";#ENDIF",
      ";#ELSE",        ";#ENDIF",      "\tkept",         ";#ENDIF",        ";#ENDIF",
      ";#ELSE",        ";#ASSERT no",  ";#DEFINE",       ";#ENDIF",        "after",
  };
  for (std::size_t start = 0; start < lines.size(); ++start) {
    DirectiveState plain, checked;
    plain.SymbolList = checked.SymbolList = SeedSymbolList({"PAL"});
    DirectiveChecks checks;
    StartChecks(checks, {"PAL"});
    StartModuleChecks(checks);
    for (std::size_t k = start; k < lines.size(); ++k) {
      SCOPED_TRACE(lines[k]);
      LineVerdict expected = ExamineLine(lines[k], plain);
      ASSERT_EQ(expected, CheckLine(lines[k], {0, k + 1}, checked, checks));
      if (expected == LineVerdict::Stop) {
        EXPECT_EQ(plain.StopReason, checked.StopReason);
        ASSERT_FALSE(checks.Findings.empty());
        EXPECT_TRUE(checks.Findings.back().Error);
        break;
      }
      ASSERT_EQ(plain.Stack, checked.Stack);
      ASSERT_EQ(plain.SymbolList, checked.SymbolList);
    }
  }
}

// The blocks kept beside the stack name the line that opened each, through
// ELSE, nesting and ENDIF.
TEST(CheckLine, OpenBlocksAreNamedByTheLineThatOpenedThem) {
  DirectiveState state;
  DirectiveChecks checks;
  StartModuleChecks(checks);
  const char* lines[] = {";#IFDEF A", ";#IFNDEF B", ";#ELSE", ";#IFDEF C", ";#ENDIF", "x"};
  std::uint64_t number = 0;
  for (const char* line : lines) CheckLine(line, {2, ++number}, state, checks);
  EndModuleChecks(checks, {2, number});
  FinishChecks(checks);
  ASSERT_EQ(2u, checks.Findings.size());
  EXPECT_EQ("\"IFDEF A\" of line 1 is still open at the end of the module",
            checks.Findings[0].Text);
  EXPECT_EQ("\"IFNDEF B\" of line 2 is still open at the end of the module",
            checks.Findings[1].Text);
  EXPECT_EQ(2u, checks.Findings[1].Place.Module);
  EXPECT_EQ(6u, checks.Findings[1].Place.Line);
}

// A directive word is shown with its control bytes and DEL written out, so
// the finding names what the line holds.
TEST(CheckLine, UnknownWordShowsControlBytesEscaped) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Case kCases[] = {
      {";#IF\177DEF PAL", "unknown directive word \"IF\\x7FDEF\""},        // DEL
      {";#\x1B[1mIFDEF PAL", "unknown directive word \"\\x1B[1mIFDEF\""},  // a control byte
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    DirectiveState state;
    DirectiveChecks checks;
    StartModuleChecks(checks);
    CheckLine(c.line, {0, 1}, state, checks);
    ASSERT_EQ(1u, checks.Findings.size());
    EXPECT_EQ(std::string(c.text) + ": the whole line is left out of the output",
              checks.Findings[0].Text);
  }
}

// Every line of a module is checked, also after a stop: after "Corrupted
// stack." the stack starts afresh with the stopping line's block on it, after
// an ASSERT it stays; each later mistake is found once, and the DEFINE lines
// after the stop are undone at the module's end.
TEST(CheckLine, ReadsOnAfterAStop) {
  struct Case {
    std::vector<const char*> lines;
    std::vector<std::uint64_t> errors;    // the lines of the error findings
    std::vector<std::uint64_t> warnings;  // the lines of the warnings
  };
  const Case kCases[] = {
      // The IFDEF that met the emptied stack opens its block: its ENDIF is no
      // second stop, and the unknown word after it is still found.
      {{";#ENDIF", ";#IFDEF X", ";#ENDIF", ";#IFDEF\tY", ";#DEFINE Z"}, {2}, {1, 4}},
      // An ASSERT inside a block leaves the block open for its ENDIF.
      {{";#IFNDEF PAL", ";#ASSERT PAL only", ";#ENDIF", ";#oops"}, {2}, {4}},
      // An ELSE that met the emptied stack keeps its lines up to its ENDIF.
      {{";#ENDIF", ";#ELSE", "\tx", ";#ENDIF", ";#IFDEF C", ";#ENDIF"}, {2}, {1}},
      // A stray ENDIF met afresh is not carried out again.
      {{";#ENDIF", ";#ENDIF", ";#DEFINE Z", ";#IFDEF Z", ";#ENDIF"}, {2}, {1}},
      // Later stops of their own are errors of their own.
      {{";#ASSERT one", ";#ENDIF", ";#ENDIF", ";#ASSERT two"}, {1, 3, 4}, {2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lines[1]);
    DirectiveState state;
    DefineSymbol(state.SymbolList, "BEFORE");
    DirectiveChecks checks;
    StartModuleChecks(checks);
    std::uint64_t number = 0;
    for (const char* line : c.lines) CheckLine(line, {0, ++number}, state, checks);
    UndoAfterStop(checks, state);
    std::vector<std::uint64_t> errors, warnings;
    for (const Finding& finding : checks.Findings)
      (finding.Error ? errors : warnings).push_back(finding.Place.Line);
    EXPECT_EQ(c.errors, errors);
    EXPECT_EQ(c.warnings, warnings);
    EXPECT_EQ(SymbolSet{"BEFORE"}, state.SymbolList);
  }
}

// A symbol tested in a kept block before any DEFINE, and defined later by a
// DEFINE in a kept block, is named at the test; the guard idiom, a DEFINE in
// a dropped block and UNDEF are not.
TEST(CheckLine, NotesASymbolDefinedOnlyAfterItsTest) {
  struct Case {
    std::vector<std::string> lines;
    const char* finding;  // at line 1, "" for none
  };
  const Case kCases[] = {
      {{";#IFDEF F", ";#ENDIF", ";#DEFINE F"}, "; the build drops this block"},
      {{";#IFNDEF F", ";#ENDIF", ";#DEFINE F"}, "; the build keeps this block"},
      {{";#IFNDEF F", ";#DEFINE F", ";#ENDIF"}, ""},               // the guard idiom
      {{";#IFNDEF F", ";#IFDEF G", ";#ENDIF", ";#DEFINE F"}, ""},  // still inside its block
      {{";#IFDEF F", ";#ENDIF", ";#IFDEF NO", ";#DEFINE F"}, ""},  // a DEFINE the build drops
      {{";#IFDEF NO", ";#IFDEF F", ";#ENDIF", ";#ENDIF", ";#DEFINE F"},
       ""},  // a test in a dropped block
      {{";#DEFINE F", ";#UNDEF F", ";#IFDEF F", ";#ENDIF", ";#DEFINE F"}, ""},  // defined before
      {{";#IFDEF F", ";#ENDIF", ";#UNDEF F"}, ""},  // UNDEF defines nothing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    DirectiveState state;
    DirectiveChecks checks;
    StartModuleChecks(checks);
    std::uint64_t number = 0;
    for (const std::string& line : c.lines) CheckLine(line, {0, ++number}, state, checks);
    std::string found;
    for (const Finding& finding : checks.Findings) {
      if (finding.Place.Line == 1 && !finding.TextAfter.empty()) found = finding.TextAfter;
    }
    EXPECT_EQ(c.finding, found);
  }
}

// Small mode cuts at the first ";" outside double quotes; when that ";"
// stands inside single quotes, the line loses part of a string.
TEST(CheckSmallModeCut, NotesACutInsideSingleQuotes) {
  struct Case {
    const char* line;
    const char* written;  // what small mode makes of it
    const char* finding;  // "" for none
  };
  const Case kCases[] = {
      {"\tdc.b\t'hi; there',0", "\tdc.b\t'hi",
       "small mode cuts this line at a \";\" inside single quotes, so it becomes "
       "\"\\tdc.b\\t'hi\": only double quotes keep a \";\""},
      {"'; all of it'", "",
       "small mode cuts this line at a \";\" inside single quotes, so it becomes nothing: only "
       "double quotes keep a \";\""},
      {"\tdc.b\t'hi',0 ; don't", "\tdc.b\t'hi',0", ""},  // the quotes are closed before the cut
      {"\tdc.b\t\"it's; fine\",0", "\tdc.b\t\"it's; fine\",0", ""},  // double quotes protect
      {"\tmove.l\td0,d1", "\tmove.l\td0,d1", ""},                    // no cut at all
      {"\tdc.b\t\"it's\",0 ; note", "\tdc.b\t\"it's\",0",
       ""},  // an apostrophe inside double quotes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    DirectiveChecks checks;
    StartChecks(checks, {});
    StartModuleChecks(checks);
    CheckSmallModeCut(c.line, c.written, {0, 7}, checks);
    if (*c.finding == '\0') {
      EXPECT_TRUE(checks.Findings.empty());
    } else {
      ASSERT_EQ(1u, checks.Findings.size());
      EXPECT_EQ(c.finding, checks.Findings[0].Text);
      EXPECT_EQ(7u, checks.Findings[0].Place.Line);
    }
  }
}

// A near symbol is reported at every test of the symbol nothing defines, in
// reading order among the other findings; a symbol defined after its test
// is named as that instead.
TEST(FinishChecks, NearSymbolsTakeTheirPlaceInReadingOrder) {
  DirectiveState state;
  state.SymbolList = SeedSymbolList({"PAL"});
  DirectiveChecks checks;
  StartChecks(checks, {"PAL"});
  StartModuleChecks(checks);
  const char* lines[] = {";#IFDEF pal",  ";#ENDIF", ";# oops",       ";#IFNDEF pal", ";#ENDIF",
                         ";#IFDEF LATE", ";#ENDIF", ";#DEFINE LATE", ";#IFDEF LATe", ";#ENDIF"};
  std::uint64_t number = 0;
  for (const char* line : lines) CheckLine(line, {0, ++number}, state, checks);
  FinishChecks(checks);
  std::vector<std::uint64_t> places;
  for (const Finding& finding : checks.Findings) places.push_back(finding.Place.Line);
  EXPECT_EQ((std::vector<std::uint64_t>{1, 3, 4, 6, 9}), places);
  EXPECT_NE(std::string::npos, checks.Findings[2].Text.find("IFNDEF tests \"pal\""));
  EXPECT_EQ("LATE is tested here but defined only later, at ", checks.Findings[3].Text);
  EXPECT_EQ(8u, checks.Findings[3].Mentioned.Line);
  EXPECT_NE(std::string::npos, checks.Findings[4].Text.find("\"LATE\" (defined by a DEFINE)"));
}

// A symbol with a neighbour in letter case and another one character away
// is reported against the first, though the other comes first in byte order.
TEST(FinishChecks, ALetterCaseNeighbourIsNamedBeforeAOneCharacterOne) {
  DirectiveState state;
  state.SymbolList = SeedSymbolList({"SPRITE", "SPRITES"});
  DirectiveChecks checks;
  StartChecks(checks, {"SPRITE", "SPRITES"});
  StartModuleChecks(checks);
  CheckLine(";#IFDEF Sprites", {0, 1}, state, checks);
  FinishChecks(checks);
  ASSERT_EQ(1u, checks.Findings.size());
  EXPECT_NE(std::string::npos,
            checks.Findings[0].Text.find("\"SPRITES\" (defined by -d) differs only in letter case"))
      << checks.Findings[0].Text;
}

// Symbols that are only tested are reported once for the pair. Long and
// short symbols, and numbered variants, count as near only when they differ
// in letter case.
TEST(FinishChecks, APairOfTestedSymbolsIsReportedOnce) {
  DirectiveState state;
  DirectiveChecks checks;
  StartModuleChecks(checks);
  std::string longSymbol(100, 'X');
  std::string longTwin = longSymbol;
  longTwin[50] = 'Y';
  std::vector<std::string> lines = {
      ";#IFDEF DEBUG1",  ";#IFDEF DEBUG2", ";#IFDEF " + longSymbol, ";#IFDEF " + longTwin,
      ";#IFDEF Music",   ";#IFDEF MUSIC",  ";#IFDEF SPRITES",       ";#IFDEF X",
      ";#IFDEF SPIRTES", ";#IFDEF Y",      ";#IFDEF CPU68000",      ";#IFDEF CPU68020"};
  std::uint64_t number = 0;
  for (const std::string& line : lines) CheckLine(line, {0, ++number}, state, checks);
  FinishChecks(checks);
  std::vector<std::uint64_t> places;
  for (const Finding& finding : checks.Findings) {
    if (finding.Text.find("nothing in this run defines") != std::string::npos)
      places.push_back(finding.Place.Line);
  }
  EXPECT_EQ((std::vector<std::uint64_t>{5, 9}), places);
}

}  // namespace
