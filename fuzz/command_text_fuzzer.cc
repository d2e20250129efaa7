// Command text: SplitCommandLine and GetOption on arbitrary bytes, and the
// command text rebuilt from arguments. Every answer is held against a plain
// second splitting of the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "fuzz_support.h"

namespace {

// Blanks outside double quotes and every ListSeparator cut the text; blanks at
// either end are no part of it, and a text of blanks has no tokens.
std::vector<std::string> PlainTokens(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  std::vector<std::string> tokens(1);
  bool inQuotes = false;
  for (std::size_t k = first; k <= last; ++k) {
    char c = text[k];
    if (c == '"') inQuotes = !inQuotes;
    if (c == ListSeparator || (c == ' ' && !inQuotes)) {
      tokens.emplace_back();
    } else {
      tokens.back() += c;
    }
  }
  return tokens;
}

void CheckSplit(const std::string& text) {
  std::vector<std::string> tokens = {"left over"};
  int counted = -1, stored = -1;
  SplitCommandLine(text, tokens, 0, counted);
  Check(tokens.size() == 1, "mode 0 leaves the token array alone");
  SplitCommandLine(text, tokens, 1, stored);
  Check(counted == stored && stored == int(tokens.size()), "both modes count the same tokens");
  Check(tokens == PlainTokens(text), "tokens agree with a plain re-split");
  // Quotes stay open across a separator, so their state runs over the tokens.
  bool inQuotes = false;
  for (const std::string& token : tokens) {
    for (char c : token) {
      Check(c != ListSeparator, "no token holds the separator");
      Check(c != ' ' || inQuotes, "no token holds a blank outside quotes");
      if (c == '"') inQuotes = !inQuotes;
    }
  }
}

// The values of every token beginning with "-" + key (bare tokens for the
// empty key), joined in command-line order.
void CheckOption(const std::string& key, const std::vector<std::string>& tokens) {
  std::string expected;
  bool expectedFound = false;
  std::string prefix = key.empty() ? "" : "-" + key;
  for (const std::string& token : tokens) {
    if (token.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.empty() && token[0] == '-') continue;
    expectedFound = true;
    AppendEntry(expected, token.substr(prefix.size()));
  }
  std::string values = "left over";
  bool found = false;
  GetOption(key, values, found);
  Check(found == expectedFound, "an option is found exactly when a token matches");
  Check(values == expected, "option values are the matching tokens in order");
}

// Arguments without quotes and separators come back as one token each.
void CheckArguments(const std::vector<std::string>& arguments) {
  ReadCommandLine(arguments);
  Check(CommandText == UpperCase(TypedCommandText),
        "the command text is the typed one upper-cased");
  std::vector<std::string> typed = SplitList(TypedCommandText);
  Check(typed.size() == SplitList(CommandText).size(), "both texts have the same tokens");
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.find_first_of("\"\xFF") != std::string::npos) return;
  }
  Check(typed.size() == arguments.size(), "one token for each argument");
  for (std::size_t k = 0; k < typed.size(); ++k) {
    std::string unquoted;
    for (char c : typed[k]) {
      if (c != '"') unquoted += c;
    }
    Check(unquoted == arguments[k], "each argument comes back, quotes aside");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CheckSplit(text);

  CommandText = TypedCommandText = text;
  std::vector<std::string> tokens = PlainTokens(text);
  for (const char* key : {"", "O", "L", "D", "Q", "-QUIET", "N", "-"}) CheckOption(key, tokens);

  // NUL bytes cut the text into arguments, as a program's argument vector.
  std::vector<std::string> arguments(1);
  for (char c : text) {
    if (c == '\0') {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  if (size == 0) arguments.clear();
  CheckArguments(arguments);
  return 0;
}
