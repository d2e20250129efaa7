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
// empty key), joined in command-line order; the typed values are cut from the
// typed tokens beside them.
void CheckOption(const std::string& key, const CommandLine& commandLine) {
  std::string expected, expectedTyped;
  bool expectedFound = false;
  std::string prefix = key.empty() ? "" : "-" + key;
  for (std::size_t k = 0; k < commandLine.Tokens.size(); ++k) {
    const std::string& token = commandLine.Tokens[k];
    if (token.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.empty() && token[0] == '-') continue;
    expectedFound = true;
    AppendEntry(expected, token.substr(prefix.size()));
    AppendEntry(expectedTyped, commandLine.TypedTokens[k].substr(prefix.size()));
  }
  std::string values = "left over";
  bool found = !expectedFound;
  GetOption(commandLine, key, values, found);
  Check(found == expectedFound, "an option is found exactly when a token matches");
  Check(values == expected, "option values are the matching tokens in order");
  Check(OptionGiven(commandLine, key) == expectedFound, "an option is given when it is found");
  values = "left over";
  found = !expectedFound;
  GetTypedOption(commandLine, key, values, found);
  Check(found == expectedFound, "a typed option is found exactly when a token matches");
  Check(values == expectedTyped, "typed option values are cut from the typed tokens");
}

// Arguments without quotes and separators come back as one token each.
void CheckArguments(const std::vector<std::string>& arguments) {
  CommandLine commandLine = ReadCommandLine(arguments);
  Check(commandLine.CommandText == UpperCase(commandLine.TypedCommandText),
        "the command text is the typed one upper-cased");
  Check(commandLine.Tokens == SplitList(commandLine.CommandText),
        "the tokens are those of the command text");
  const std::vector<std::string>& typed = commandLine.TypedTokens;
  Check(typed == SplitList(commandLine.TypedCommandText),
        "the typed tokens are those of the typed text");
  Check(typed.size() == commandLine.Tokens.size(), "both texts have the same tokens");
  for (std::size_t k = 0; k < typed.size(); ++k) {
    Check(commandLine.Tokens[k] == UpperCase(typed[k]), "each token is its typed one upper-cased");
  }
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

  // The text as the command line, bytes as they stand; its typed twin has
  // the capitals made small, so the two spellings of a value differ.
  CommandLine commandLine;
  commandLine.CommandText = text;
  commandLine.TypedCommandText = LowerCase(text);
  commandLine.Tokens = PlainTokens(commandLine.CommandText);
  commandLine.TypedTokens = PlainTokens(commandLine.TypedCommandText);
  Check(commandLine.Tokens.size() == commandLine.TypedTokens.size(),
        "letter case changes no token boundary");
  for (const char* key : {"", "O", "L", "D", "Q", "-QUIET", "N", "-"}) {
    CheckOption(key, commandLine);
  }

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
