// The directive engine over an arbitrary module with arbitrary symbols: an
// ordinary line (no ";#" with a word after it) is never changed, the stack
// only ever holds Active and Skipping, and the run stops only where a
// directive line finds the stack empty or an ASSERT in an active block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/command_line.h"
#include "directives/condition_stack.h"
#include "directives/symbol_list.h"
#include "driver/process_module.h"
#include "fuzz_support.h"

namespace {

// The text written for an ordinary line: the line itself when kept (cut at
// its comment in small mode), ";" + line when excluded in comment mode.
void CheckPlainLine(std::string_view line, LineVerdict verdict, const LineModes& modes,
                    const ConditionStack& before, const DirectiveState& after,
                    const SymbolSet& symbolsBefore) {
  Check(verdict != LineVerdict::Stop, "an ordinary line never stops the run");
  Check(after.Stack == before, "an ordinary line leaves the stack alone");
  Check(after.SymbolList == symbolsBefore, "an ordinary line leaves the symbols alone");
  bool switchedOff = !before.empty() && before.back() == Block::Skipping;
  Check(verdict == (switchedOff ? LineVerdict::Excluded : LineVerdict::Kept),
        "an ordinary line follows its block");
  Check(verdict == OrdinaryLineVerdict(before), "an ordinary line has the ordinary verdict");
  std::string scratch;
  std::string_view text = ShapeLine(line, verdict, modes, scratch);
  if (verdict == LineVerdict::Excluded) {
    Check(text == (modes.CommentMode ? ";" + std::string(line) : ""),
          "an excluded line is commented");
  } else if (modes.SmallMode) {
    Check(line.substr(0, text.size()) == text, "small mode only cuts a line short");
  } else {
    Check(text == line, "a kept line is written unchanged");
  }
}

void CheckDirectiveLine(std::string_view line, LineVerdict verdict, const ConditionStack& before,
                        const DirectiveState& after) {
  std::string_view written;
  std::string argument;
  Check(ParseDirective(line, written, argument), "a directive line parses");
  std::string word = UpperCase(std::string(written));
  if (verdict == LineVerdict::Stop) {
    bool corrupted = before.empty() && after.StopReason == "Corrupted stack.";
    bool asserted = !before.empty() && before.back() == Block::Active && word == "ASSERT" &&
                    after.StopReason == "ASSERT: " + argument;
    Check(corrupted || asserted, "a stop has one of its two reasons");
    return;
  }
  Check(verdict == LineVerdict::Excluded, "a directive line is never written as it stands");
  if (argument.empty()) return;
  if (word == "DEFINE") Check(IsDefined(after.SymbolList, argument), "DEFINE defines its symbol");
  if (word == "UNDEF") {
    Check(!IsDefined(after.SymbolList, argument), "UNDEF leaves its symbol undefined");
  }
}

// The set never holds the empty symbol, which no directive may define.
void CheckSymbolSet(const SymbolSet& symbols) {
  Check(symbols.count("") == 0, "the empty symbol is never defined");
}

// The -d values written in the first line: cut at each ListSeparator, blanks
// kept; none for the empty line.
std::vector<std::string> SymbolsOf(const std::string& line) {
  std::vector<std::string> symbols;
  if (line.empty()) return symbols;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(ListSeparator, start)) != std::string::npos;
       start = end + 1) {
    symbols.push_back(line.substr(start, end - start));
  }
  symbols.push_back(line.substr(start));
  return symbols;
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
// with a ListSeparator between each two, and every further LF ends a module
// line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  LineModes modes;
  modes.CommentMode = data[0] & 1;
  modes.SmallMode = data[0] & 2;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t symbolsEnd = text.find('\n');
  // Seeded as a run seeds them from the -d values.
  DirectiveState state;
  state.SymbolList = SeedSymbolList(SymbolsOf(text.substr(0, symbolsEnd)));
  CheckSymbolSet(state.SymbolList);
  std::size_t start = symbolsEnd == std::string::npos ? text.size() : symbolsEnd + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;

    const ConditionStack before = state.Stack;
    const SymbolSet symbolsBefore = state.SymbolList;
    LineVerdict verdict = ExamineLine(line, state);
    const ConditionStack& stack = state.Stack;
    for (Block block : stack) {
      Check(block == Block::Active || block == Block::Skipping,
            "the stack holds only Active and Skipping");
    }
    Check(stack.size() + 1 >= before.size() && stack.size() <= before.size() + 1,
          "a line moves the stack by one state at most");
    Check((verdict == LineVerdict::Stop) == !state.StopReason.empty(),
          "a stop reason is given exactly when the run stops");
    if (IsDirectiveLine(line)) {
      CheckDirectiveLine(line, verdict, before, state);
    } else {
      CheckPlainLine(line, verdict, modes, before, state, symbolsBefore);
    }
    CheckSymbolSet(state.SymbolList);
    // A stop ends the module; the next one starts with a fresh stack, and
    // the symbols carry over.
    if (verdict == LineVerdict::Stop) {
      state.Stack = NewConditionStack();
      state.StopReason.clear();
    }
  }
  return 0;
}
