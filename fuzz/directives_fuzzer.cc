// The directive engine over an arbitrary module with arbitrary symbols: an
// ordinary line (no ";#" with a word after it) is never changed, the stack
// only ever holds F and T, and the run stops only where a directive line
// finds the stack empty or an ASSERT in an active block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdline/command_line.h"
#include "directives/condition_stack.h"
#include "directives/symbol_list.h"
#include "driver/driver.h"
#include "driver/errors.h"
#include "driver/process_module.h"
#include "fuzz_support.h"

namespace {

// The text written for an ordinary line: the line itself when kept (cut at
// its comment in small mode), ";" + line when excluded in comment mode.
void CheckPlainLine(std::string_view line, LineVerdict verdict, const ConditionStack& before,
                    const ConditionStack& after, const std::string& symbolsBefore) {
  Check(verdict != LineVerdict::Stop, "an ordinary line never stops the run");
  Check(after == before, "an ordinary line leaves the stack alone");
  Check(SymbolList == symbolsBefore, "an ordinary line leaves the symbols alone");
  bool switchedOff = !before.empty() && before.back() == 'T';
  Check(verdict == (switchedOff ? LineVerdict::Excluded : LineVerdict::Kept),
        "an ordinary line follows its block");
  std::string scratch;
  std::string_view text = ShapeLine(line, verdict, scratch);
  if (verdict == LineVerdict::Excluded) {
    Check(text == (CommentMode ? ";" + std::string(line) : ""), "an excluded line is commented");
  } else if (SmallMode) {
    Check(line.substr(0, text.size()) == text, "small mode only cuts a line short");
  } else {
    Check(text == line, "a kept line is written unchanged");
  }
}

void CheckDirectiveLine(std::string_view line, LineVerdict verdict, const ConditionStack& before) {
  if (verdict == LineVerdict::Stop) {
    bool corrupted = before.empty() && ErrorMessage == "Corrupted stack.";
    bool asserted =
        !before.empty() && before.back() == 'F' && ErrorMessage.rfind("ASSERT: ", 0) == 0;
    Check(corrupted || asserted, "a stop has one of its two reasons");
    return;
  }
  Check(verdict == LineVerdict::Excluded, "a directive line is never written as it stands");
  std::string word, argument;
  if (!ParseDirective(line, word, argument) || argument.empty()) return;
  word = UpperCase(word);
  if (word == "DEFINE") Check(IsDefined(argument), "DEFINE defines its symbol");
  if (word == "UNDEF") Check(!IsDefined(argument), "UNDEF leaves its symbol undefined");
}

// ";#" followed by something other than blanks; ";#" and blanks alone is an
// ordinary line.
bool IsDirectiveLine(std::string_view line) {
  std::size_t marker = line.find(";#");
  return marker != std::string_view::npos &&
         line.find_first_not_of(' ', marker + 2) != std::string_view::npos;
}

}  // namespace

// The first byte chooses the modes, the first line holds the "-d" symbols
// joined by ListSeparator, and every further LF ends a module line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ResetErrors();
  CommentMode = data[0] & 1;
  SmallMode = data[0] & 2;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t symbolsEnd = text.find('\n');
  SeedSymbolList(text.substr(0, symbolsEnd));
  ConditionStack stack = NewConditionStack();
  std::size_t start = symbolsEnd == std::string::npos ? text.size() : symbolsEnd + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;

    ConditionStack before = stack;
    std::string symbolsBefore = SymbolList;
    LineVerdict verdict = ExamineLine(line, stack);
    Check(stack.find_first_not_of("FT") == std::string::npos, "the stack holds only F and T");
    Check(stack.size() + 1 >= before.size() && stack.size() <= before.size() + 1,
          "a line moves the stack by one state at most");
    if (IsDirectiveLine(line)) {
      CheckDirectiveLine(line, verdict, before);
    } else {
      CheckPlainLine(line, verdict, before, stack, symbolsBefore);
    }
    // A stop ends the module; the next one starts with a fresh stack.
    if (verdict == LineVerdict::Stop) stack = NewConditionStack();
  }
  ResetSymbolList();
  CommentMode = SmallMode = false;
  return 0;
}
