// Tests of directive lines, the condition stack and ExamineLine.
#include "directives/condition_stack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "directives/symbol_list.h"

namespace {

const Block Active = Block::Active;
const Block Skipping = Block::Skipping;

// A stack shown outermost first: A for Active, S for Skipping.
std::string Shown(const ConditionStack& stack) {
  std::string letters;
  for (Block state : stack) letters += state == Active ? 'A' : 'S';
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
  EXPECT_EQ(ConditionStack{Active}, stack);
  EXPECT_EQ(Active, TopState(stack));
  PushState(stack, Skipping);
  EXPECT_EQ(Skipping, TopState(stack));
  PushState(stack, Active);
  EXPECT_EQ((ConditionStack{Active, Skipping, Active}), stack);  // the top at the back
  EXPECT_EQ(Active, PopState(stack));
  EXPECT_EQ(Skipping, PopState(stack));
  EXPECT_EQ(Active, PopState(stack));
  EXPECT_TRUE(StackEmpty(stack));
  EXPECT_EQ(std::nullopt, PopState(stack));  // popping an empty stack leaves it empty
  EXPECT_EQ(std::nullopt, TopState(stack));  // and it has no top state
  EXPECT_TRUE(StackEmpty(stack));
  PushState(stack, Skipping);  // an emptied stack takes states again
  EXPECT_EQ(ConditionStack{Skipping}, stack);
  EXPECT_FALSE(StackEmpty(stack));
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
    std::string_view word;
    std::string argument;
    ASSERT_EQ(c.isDirective, ParseDirective(c.line, word, argument));
    if (!c.isDirective) continue;
    EXPECT_EQ(c.word, word);
    EXPECT_EQ(c.argument, argument);
  }
}

// One line against one stack, with PAL defined and NTSC not. Stacks are
// written outermost first, the top at the back.
TEST(ExamineLine, FollowsTheBlockTable) {
  struct Case {
    const char* line;
    ConditionStack stackBefore;
    LineVerdict verdict;
    ConditionStack stackAfter;
    const char* error;  // the stop reason, or none
  };
  const LineVerdict Kept = LineVerdict::Kept;
  const LineVerdict Excluded = LineVerdict::Excluded;
  const LineVerdict Stop = LineVerdict::Stop;
  const Case kCases[] = {
      // Ordinary lines follow the top state.
      {" MOVE.L D0,D1", {Active}, Kept, {Active}, nullptr},
      {" MOVE.L D0,D1", {Active, Skipping}, Excluded, {Active, Skipping}, nullptr},
      {" MOVE.L D0,D1", {}, Kept, {}, nullptr},  // an empty stack keeps plain lines
      // ";#" and blanks is an ordinary line, even on an empty stack.
      {";#   ", {Active, Skipping}, Excluded, {Active, Skipping}, nullptr},
      {";#   ", {}, Kept, {}, nullptr},
      // IFDEF and IFNDEF: in an active block with the condition true or false,
      // and in a switched-off one.
      {";#IFDEF PAL", {Active}, Excluded, {Active, Active}, nullptr},
      {";#IFDEF NTSC", {Active}, Excluded, {Active, Skipping}, nullptr},
      {";#IFDEF", {Active}, Excluded, {Active, Skipping}, nullptr},      // empty: not defined
      {";#IFDEF pal", {Active}, Excluded, {Active, Skipping}, nullptr},  // argument keeps its case
      {";#IfDef PAL", {Active}, Excluded, {Active, Active}, nullptr},    // word taken in any case
      // Switched off whatever the symbol.
      {";#IFDEF PAL", {Active, Skipping}, Excluded, {Active, Skipping, Skipping}, nullptr},
      {";#IFNDEF PAL", {Active}, Excluded, {Active, Skipping}, nullptr},
      {";#IFNDEF NTSC", {Active}, Excluded, {Active, Active}, nullptr},
      {";#IFNDEF", {Active}, Excluded, {Active, Active}, nullptr},
      {";#IFNDEF NTSC", {Active, Skipping}, Excluded, {Active, Skipping, Skipping}, nullptr},
      // ELSE: switches while the enclosing block is active; a block inside a
      // switched-off one stays off. Its argument is ignored.
      {";#ELSE", {Active, Active}, Excluded, {Active, Skipping}, nullptr},
      {";#ELSE", {Active, Skipping}, Excluded, {Active, Active}, nullptr},
      {";#ELSE", {Active, Skipping, Skipping}, Excluded, {Active, Skipping, Skipping}, nullptr},
      {";#ELSE PAL", {Active, Active}, Excluded, {Active, Skipping}, nullptr},
      // ENDIF goes back to the enclosing block from every state.
      {";#ENDIF", {Active, Active}, Excluded, {Active}, nullptr},
      {";#ENDIF", {Active, Skipping}, Excluded, {Active}, nullptr},
      {";#ENDIF", {Active, Skipping, Skipping}, Excluded, {Active, Skipping}, nullptr},
      // The outermost level.
      {";#ELSE", {Active}, Excluded, {Skipping}, nullptr},  // the rest of the module is off
      {";#ELSE", {Skipping}, Excluded, {}, nullptr},        // a second ELSE: nothing encloses it
      {";#ENDIF", {Active}, Excluded, {}, nullptr},         // the base state goes
      {";#ENDIF", {Skipping}, Excluded, {}, nullptr},
      // Any directive line on an empty stack stops the run, known word or not.
      {";#ENDIF", {}, Stop, {}, "Corrupted stack."},
      {";#IFNDEF NTSC", {}, Stop, {}, "Corrupted stack."},
      {";#ASSERT never", {}, Stop, {}, "Corrupted stack."},
      {";#NONSENSE", {}, Stop, {}, "Corrupted stack."},
      // ASSERT stops only in an active block.
      {";#ASSERT  Not for PAL  ", {Active}, Stop, {Active}, "ASSERT: Not for PAL"},
      {";#assert", {Active}, Stop, {Active}, "ASSERT: "},
      {";#ASSERT Not for PAL", {Active, Skipping}, Excluded, {Active, Skipping}, nullptr},
      // Words equal to none do nothing: a known word as prefix, word and
      // argument joined by a tab, ";#" in a string.
      {";#NONSENSE PAL", {Active, Active}, Excluded, {Active, Active}, nullptr},
      {";#ELSEWHERE", {Active, Active}, Excluded, {Active, Active}, nullptr},
      {";#IFDEF\tPAL", {Active}, Excluded, {Active}, nullptr},
      {";#;#ENDIF", {Active, Active}, Excluded, {Active, Active}, nullptr},
      {" DC.B \";#\",0", {Active}, Excluded, {Active}, nullptr},
      // Code in front of a directive goes with it.
      {" MOVE.L D0,D1 ;#ENDIF", {Active, Active}, Excluded, {Active}, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " on \"" + Shown(c.stackBefore) + "\"");
    DirectiveState state = EngineWith({"PAL"});
    state.Stack = c.stackBefore;
    EXPECT_EQ(c.verdict, ExamineLine(c.line, state));
    EXPECT_EQ(c.stackAfter, state.Stack);
    EXPECT_EQ(c.error ? c.error : "", state.StopReason);
    EXPECT_EQ(SymbolSet{"PAL"}, state.SymbolList);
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
  state.Stack = {Active, Skipping};
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#DEFINE  Two Words ", state));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#define Sound", state));
  EXPECT_TRUE(IsDefined(state.SymbolList, "Two Words"));
  EXPECT_TRUE(IsDefined(state.SymbolList, "Sound"));
  EXPECT_FALSE(IsDefined(state.SymbolList, "SOUND"));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#UNDEF Two Words", state));
  EXPECT_FALSE(IsDefined(state.SymbolList, "Two Words"));
  // Without an argument nothing changes.
  const SymbolSet before = state.SymbolList;
  EXPECT_EQ(SymbolSet{"Sound"}, before);
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#DEFINE", state));
  EXPECT_EQ(LineVerdict::Excluded, ExamineLine(";#UNDEF   ", state));
  EXPECT_EQ(before, state.SymbolList);
  EXPECT_EQ((ConditionStack{Active, Skipping}), state.Stack);
  EXPECT_EQ("", state.StopReason);
}

}  // namespace
