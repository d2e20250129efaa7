// Directive lines (";#" and a word), the condition stack of one module, and
// ExamineLine, which gives every module line its LineVerdict.
#ifndef BRINDLE_DIRECTIVES_CONDITION_STACK_H_
#define BRINDLE_DIRECTIVES_CONDITION_STACK_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directives/line_verdict.h"
#include "directives/symbol_list.h"

// The state of one open block: its lines are kept, or left out.
enum class Block { Active, Skipping };

// The states of one module's open blocks, the outermost first and the top at
// the back. Excess ELSE and ENDIF directives may empty it; an empty stack has
// no top state, keeps ordinary lines and stops at the next directive line.
using ConditionStack = std::vector<Block>;

// A module's fresh stack: the base state Active alone.
ConditionStack NewConditionStack();

// Makes stack a fresh module's stack again, keeping the room it has.
void RenewConditionStack(ConditionStack& stack);

// Puts state on top of stack.
void PushState(ConditionStack& stack, Block state);

// Removes the top state and returns it; none for an empty stack.
std::optional<Block> PopState(ConditionStack& stack);

// The top state; none for an empty stack.
std::optional<Block> TopState(const ConditionStack& stack);

// True when excess ENDIF or ELSE directives have emptied the stack.
bool StackEmpty(const ConditionStack& stack);

// Splits the text after the first ";#" into word (a view into line) and
// argument, blanks trimmed, both in the case written; false when line is no
// directive line (no ";#", or only blanks after it), leaving word and
// argument untouched.
bool ParseDirective(std::string_view line, std::string_view& word, std::string& argument);

// The directive word that word stands for, compared in upper case (ASCII
// letters only): "IFDEF" for "ifdef"; empty when it stands for none.
std::string_view DirectiveWordOf(std::string_view word);

// What the directives of a run act on: the stack of the module at hand, and
// the symbols, which carry over from one module to the next.
struct DirectiveState {
  ConditionStack Stack = NewConditionStack();  // fresh for every module
  SymbolSet SymbolList;                        // -d values, then DEFINE and UNDEF
  std::string StopReason;                      // why ExamineLine last returned Stop
};

// The verdict of a line that is no directive line: Kept, unless the block it
// stands in is switched off.
LineVerdict OrdinaryLineVerdict(const ConditionStack& stack);

// Carries out line's directive, if any, on the stack and the symbols; Stop,
// with state.StopReason set ("Corrupted stack.", "ASSERT: ..."), when the run
// must end.
LineVerdict ExamineLine(std::string_view line, DirectiveState& state);

#endif  // BRINDLE_DIRECTIVES_CONDITION_STACK_H_
