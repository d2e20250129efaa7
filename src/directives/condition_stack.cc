// Directive lines, the condition stack of one module, and the verdict for
// every module line.
#include "directives/condition_stack.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "directives/letter_case.h"

namespace {

constexpr char Blank = ' ';  // the only character trimmed; tabs are ordinary

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(Blank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(Blank) - first + 1);
}

LineVerdict Assert(const std::string& argument, DirectiveState& state) {
  if (TopState(state.Stack) != Block::Active) return LineVerdict::Excluded;
  state.StopReason = "ASSERT: " + argument;
  return LineVerdict::Stop;
}

// DEFINE and UNDEF act even inside a switched-off block.
LineVerdict Define(const std::string& argument, DirectiveState& state) {
  if (!argument.empty()) DefineSymbol(state.SymbolList, argument);
  return LineVerdict::Excluded;
}

LineVerdict Undef(const std::string& argument, DirectiveState& state) {
  if (!argument.empty()) UndefineSymbol(state.SymbolList, argument);
  return LineVerdict::Excluded;
}

// A block inside a switched-off block is switched off whatever its condition.
void OpenBlock(ConditionStack& stack, bool condition) {
  PushState(stack, TopState(stack) == Block::Active && condition ? Block::Active : Block::Skipping);
}

LineVerdict Ifdef(const std::string& argument, DirectiveState& state) {
  OpenBlock(state.Stack, !argument.empty() && IsDefined(state.SymbolList, argument));
  return LineVerdict::Excluded;
}

LineVerdict Ifndef(const std::string& argument, DirectiveState& state) {
  OpenBlock(state.Stack, argument.empty() || !IsDefined(state.SymbolList, argument));
  return LineVerdict::Excluded;
}

// An active block is switched off; a switched-off one takes the enclosing
// block's state, so it turns active only when the enclosing block is. At the
// outermost level the base Active becomes Skipping, and a second ELSE finds
// nothing enclosing and leaves the stack empty.
LineVerdict Else(const std::string&, DirectiveState& state) {
  ConditionStack& stack = state.Stack;
  if (PopState(stack) == Block::Active) {
    PushState(stack, Block::Skipping);
  } else if (std::optional<Block> enclosing = TopState(stack)) {
    PushState(stack, *enclosing);
  }
  return LineVerdict::Excluded;
}

// An ENDIF at the outermost level pops the base state and empties the stack.
LineVerdict Endif(const std::string&, DirectiveState& state) {
  PopState(state.Stack);
  return LineVerdict::Excluded;
}

struct Directive {
  std::string_view word;
  LineVerdict (*carryOut)(const std::string& argument, DirectiveState& state);
};

// The directive words in the order they are tried; the first equal word is
// carried out, and a word equal to none of them does nothing.
constexpr Directive kDirectives[] = {
    {"ASSERT", Assert}, {"DEFINE", Define}, {"UNDEF", Undef}, {"IFDEF", Ifdef},
    {"IFNDEF", Ifndef}, {"ELSE", Else},     {"ENDIF", Endif},
};

// The word compared in upper case: only ASCII a to z change.
bool WordIs(std::string_view word, std::string_view directiveWord) {
  if (word.size() != directiveWord.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (UpperCaseOf(word[k]) != directiveWord[k]) return false;
  }
  return true;
}

}  // namespace

ConditionStack NewConditionStack() { return {Block::Active}; }

void RenewConditionStack(ConditionStack& stack) {
  stack.clear();
  stack.push_back(Block::Active);
}

void PushState(ConditionStack& stack, Block state) { stack.push_back(state); }

std::optional<Block> PopState(ConditionStack& stack) {
  if (stack.empty()) return std::nullopt;
  Block top = stack.back();
  stack.pop_back();
  return top;
}

std::optional<Block> TopState(const ConditionStack& stack) {
  if (stack.empty()) return std::nullopt;
  return stack.back();
}

bool StackEmpty(const ConditionStack& stack) { return stack.empty(); }

// Whatever stands in front of the first ";#" plays no part, even when the
// ";#" is inside a quoted string.
bool ParseDirective(std::string_view line, std::string_view& word, std::string& argument) {
  std::size_t marker = line.find(";#");
  if (marker == std::string_view::npos) return false;
  std::string_view text = TrimBlanks(line.substr(marker + 2));
  if (text.empty()) return false;
  std::size_t blank = text.find(Blank);
  word = text.substr(0, blank);
  argument.assign(blank == std::string_view::npos ? std::string_view()
                                                  : TrimBlanks(text.substr(blank + 1)));
  return true;
}

std::string_view DirectiveWordOf(std::string_view word) {
  for (const Directive& directive : kDirectives)
    if (WordIs(word, directive.word)) return directive.word;
  return {};
}

// An empty stack keeps the line.
LineVerdict OrdinaryLineVerdict(const ConditionStack& stack) {
  return TopState(stack) == Block::Skipping ? LineVerdict::Excluded : LineVerdict::Kept;
}

// Every directive line is Excluded unless it stops the run: it never reaches
// the output as it stands.
LineVerdict ExamineLine(std::string_view line, DirectiveState& state) {
  std::string_view word;
  std::string argument;
  if (!ParseDirective(line, word, argument)) return OrdinaryLineVerdict(state.Stack);
  // Checked before the word, so it holds for every directive line.
  if (StackEmpty(state.Stack)) {
    state.StopReason = "Corrupted stack.";
    return LineVerdict::Stop;
  }
  for (const Directive& directive : kDirectives)
    if (WordIs(word, directive.word)) return directive.carryOut(argument, state);
  return LineVerdict::Excluded;
}
