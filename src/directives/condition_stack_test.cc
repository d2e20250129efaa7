// Tests of directive lines, the condition stack and ExamineLine.
#include "directives/condition_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directives/symbol_list.h"

namespace {

// Builds a stack from its letters written top first, as in "TF".
ConditionStack StackOf(const std::string& topFirst) {
  ConditionStack stack;
  for (auto letter = topFirst.rbegin(); letter != topFirst.rend(); ++letter)
    PushState(stack, std::string(1, *letter));
  return stack;
}

// The letters of stack, top first.
std::string TopFirst(ConditionStack stack) {
  std::string letters;
  while (!StackEmpty(stack)) letters += PopState(stack);
  return letters;
}

// A fresh state: the base stack, the given symbols and no stop reason.
DirectiveState EngineWith(const std::vector<std::string>& symbols) {
  DirectiveState state;
  state.SymbolList = SeedSymbolList(symbols);
  return state;
}

TEST(ConditionStack, TopIsTheLastPushedState) {
  ConditionStack stack = NewConditionStack();
  EXPECT_EQ("F", TopState(stack));
  PushState(stack, "T");
  EXPECT_EQ("T", TopState(stack));
  PushState(stack, "");  // the empty text changes nothing
  EXPECT_EQ("TF", TopFirst(stack));
  EXPECT_EQ("T", PopState(stack));
  EXPECT_EQ("F", PopState(stack));
  EXPECT_TRUE(StackEmpty(stack));
  EXPECT_EQ("", PopState(stack));  // popping an empty stack leaves it empty
  EXPECT_EQ("", TopState(stack));
  EXPECT_TRUE(StackEmpty(stack));
  PushState(stack, "TF");  // a text goes in front as it is written
  EXPECT_EQ("TF", TopFirst(stack));
}

TEST(ParseDirective, SplitsTheTextAfterTheFirstMarker) {
  struct Case {
    const char* line;
    bool isDirective;
    const char* word;
    const char* argument;
  };
  const Case kCases[] = {
      {" MOVE.L D0,D1", false, "", ""},                       // no ";#"
      {"; #IFDEF PAL", false, "", ""},                        // ";" and "#" apart
      {" RTS ;#", false, "", ""},                             // ";#" ends the line
      {";#   ", false, "", ""},                               // ";#" and blanks only
      {";#IFDEF PAL", true, "IFDEF", "PAL"},                  //
      {";#   ifdef    Pal  ", true, "ifdef", "Pal"},          // blanks trimmed, case kept
      {";#ENDIF", true, "ENDIF", ""},                         // no argument
      {";#IFDEF  TWO  WORDS ", true, "IFDEF", "TWO  WORDS"},  // inner blanks stay
      {";#IFDEF\tPAL", true, "IFDEF\tPAL", ""},               // a tab separates nothing
      {";#\t", true, "\t", ""},                               // a tab is not trimmed
      {";#IFDEF\t PAL", true, "IFDEF\t", "PAL"},              // the blank after the tab splits
      {" MOVE.L D0,D1 ;#IFDEF PAL", true, "IFDEF", "PAL"},    // code in front plays no part
      {";;#ENDIF", true, "ENDIF", ""},                        // a lone ";" before the marker
      {";#;#ENDIF", true, ";#ENDIF", ""},                     // only the first ";#" counts
      {";#ELSE ;#ENDIF", true, "ELSE", ";#ENDIF"},            // a second ";#" is argument
      {" DC.B \"a;#b\",0", true, "b\",0", ""},                // ";#" inside a quoted string
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string word;
    std::string argument;
    ASSERT_EQ(c.isDirective, ParseDirective(c.line, word, argument));
    if (!c.isDirective) continue;
    EXPECT_EQ(c.word, word);
    EXPECT_EQ(c.argument, argument);
  }
}

// One line against one stack, with PAL defined and NTSC not. Stacks are
// written top first.
TEST(ExamineLine, FollowsTheBlockTable) {
  struct Case {
    const char* line;
    const char* stackBefore;
    LineVerdict verdict;
    const char* stackAfter;
    const char* error;  // the stop reason, or none
  };
  const LineVerdict Kept = LineVerdict::Kept;
  const LineVerdict Excluded = LineVerdict::Excluded;
  const LineVerdict Stop = LineVerdict::Stop;
  const Case kCases[] = {
      // Ordinary lines follow the top state.
      {" MOVE.L D0,D1", "F", Kept, "F", nullptr},
      {" MOVE.L D0,D1", "TF", Excluded, "TF", nullptr},
      {" MOVE.L D0,D1", "", Kept, "", nullptr},  // an empty stack keeps plain lines
      {";#   ", "TF", Excluded, "TF", nullptr},  // ";#" and blanks is an ordinary line
      {";#   ", "", Kept, "", nullptr},          // ... even on an empty stack
      // IFDEF and IFNDEF: E = "F" with the condition true or false, and E = "T".
      {";#IFDEF PAL", "F", Excluded, "FF", nullptr},
      {";#IFDEF NTSC", "F", Excluded, "TF", nullptr},
      {";#IFDEF", "F", Excluded, "TF", nullptr},        // an empty argument is not defined
      {";#IFDEF pal", "F", Excluded, "TF", nullptr},    // the argument keeps its case
      {";#IfDef PAL", "F", Excluded, "FF", nullptr},    // the word is taken in any case
      {";#IFDEF PAL", "TF", Excluded, "TTF", nullptr},  // switched off whatever the symbol
      {";#IFNDEF PAL", "F", Excluded, "TF", nullptr},
      {";#IFNDEF NTSC", "F", Excluded, "FF", nullptr},
      {";#IFNDEF", "F", Excluded, "FF", nullptr},
      {";#IFNDEF NTSC", "TF", Excluded, "TTF", nullptr},
      // ELSE: each one switches between the columns while E = "F"; "T" stays "T".
      {";#ELSE", "FF", Excluded, "TF", nullptr},
      {";#ELSE", "TF", Excluded, "FF", nullptr},
      {";#ELSE", "TTF", Excluded, "TTF", nullptr},
      {";#ELSE PAL", "FF", Excluded, "TF", nullptr},  // the argument is ignored
      // ENDIF goes back to E from every state.
      {";#ENDIF", "FF", Excluded, "F", nullptr},
      {";#ENDIF", "TF", Excluded, "F", nullptr},
      {";#ENDIF", "TTF", Excluded, "TF", nullptr},
      // The outermost level.
      {";#ELSE", "F", Excluded, "T", nullptr},  // the rest of the module is switched off
      {";#ELSE", "T", Excluded, "", nullptr},   // a second ELSE finds nothing enclosing
      {";#ENDIF", "F", Excluded, "", nullptr},  // the base state goes
      {";#ENDIF", "T", Excluded, "", nullptr},
      // Any directive line on an empty stack stops the run, known word or not.
      {";#ENDIF", "", Stop, "", "Corrupted stack."},
      {";#IFNDEF NTSC", "", Stop, "", "Corrupted stack."},
      {";#ASSERT never", "", Stop, "", "Corrupted stack."},
      {";#NONSENSE", "", Stop, "", "Corrupted stack."},
      // ASSERT stops only in an active block.
      {";#ASSERT  Not for PAL  ", "F", Stop, "F", "ASSERT: Not for PAL"},
      {";#assert", "F", Stop, "F", "ASSERT: "},
      {";#ASSERT Not for PAL", "TF", Excluded, "TF", nullptr},
      // Words equal to none do nothing.
      {";#NONSENSE PAL", "FF", Excluded, "FF", nullptr},
      {";#ELSEWHERE", "FF", Excluded, "FF", nullptr},  // a known word as prefix
      {";#IFDEF\tPAL", "F", Excluded, "F", nullptr},   // word and argument joined by a tab
      {";#;#ENDIF", "FF", Excluded, "FF", nullptr},
      {" DC.B \";#\",0", "F", Excluded, "F", nullptr},  // ";#" in a string
      // Code in front of a directive goes with it.
      {" MOVE.L D0,D1 ;#ENDIF", "FF", Excluded, "F", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " on \"" + c.stackBefore + "\"");
    DirectiveState state = EngineWith({"PAL"});
    state.Stack = StackOf(c.stackBefore);
    EXPECT_EQ(c.verdict, ExamineLine(c.line, state));
    EXPECT_EQ(c.stackAfter, TopFirst(state.Stack));
    EXPECT_EQ(c.error ? c.error : "", state.StopReason);
    EXPECT_EQ(std::vector<std::string>{"PAL"}, state.SymbolList.Entries);
  }
}

struct Step {
  const char* line;
  LineVerdict verdict;
};

// Runs the lines of one module on a fresh stack.
void ExamineModule(const std::vector<Step>& steps, DirectiveState& state) {
  state.Stack = NewConditionStack();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(step.verdict, ExamineLine(step.line, state));
  }
}

TEST(ExamineLine, BlocksNestedInASwitchedOffBlockStayOff) {
  DirectiveState state = EngineWith({"PAL"});
  const LineVerdict Kept = LineVerdict::Kept;
  const LineVerdict Excluded = LineVerdict::Excluded;
  const std::vector<Step> kSteps = {
      {";#IFDEF NTSC", Excluded},
      {" A", Excluded},
      {";#IFDEF PAL", Excluded},
      {" B", Excluded},  // PAL is defined, yet the block is off
      {";#ELSE", Excluded},
      {" C", Excluded},
      {";#ENDIF", Excluded},
      {" D", Excluded},
      {";#ELSE", Excluded},
      {" E", Kept},
      {";#ENDIF", Excluded},
      {" F", Kept},
  };
  ExamineModule(kSteps, state);
  EXPECT_EQ("", state.StopReason);
}

TEST(ExamineLine, ExcessEndifFailsOnlyAtTheNextDirectiveLine) {
  DirectiveState state = EngineWith({});
  const std::vector<Step> kSteps = {
      {";#ENDIF", LineVerdict::Excluded},
      {" NOP", LineVerdict::Kept},
      {" NOP ;#", LineVerdict::Kept},
      {";#DEFINE X", LineVerdict::Stop},
  };
  ExamineModule(kSteps, state);
  EXPECT_EQ("Corrupted stack.", state.StopReason);
  EXPECT_FALSE(IsDefined(state.SymbolList, "X"));
}

TEST(ExamineLine, DefineAndUndefActInsideSwitchedOffBlocks) {
  DirectiveState state = EngineWith({});
  state.Stack = StackOf("TF");
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#DEFINE  Two Words ", state));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#define Sound", state));
  EXPECT_TRUE(IsDefined(state.SymbolList, "Two Words"));
  EXPECT_TRUE(IsDefined(state.SymbolList, "Sound"));
  EXPECT_FALSE(IsDefined(state.SymbolList, "SOUND"));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#UNDEF Two Words", state));
  EXPECT_FALSE(IsDefined(state.SymbolList, "Two Words"));
  // Without an argument nothing changes.
  const std::vector<std::string> before = state.SymbolList.Entries;
  EXPECT_EQ(std::vector<std::string>{"Sound"}, before);
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#DEFINE", state));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#UNDEF   ", state));
  EXPECT_EQ(before, state.SymbolList.Entries);
  EXPECT_EQ("TF", TopFirst(state.Stack));
  EXPECT_EQ("", state.StopReason);
}

}  // namespace
