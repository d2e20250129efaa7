// Command text: SplitCommandLine, SplitEntries and GetOption on arbitrary
// bytes, and the command text rebuilt from arguments. Every answer is held
// against a plain second splitting of the same text.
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
  std::vector<std::string> tokens = SplitCommandLine(text);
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

// Entries are cut as the one text they make with a ListSeparator between each
// two, and each token begins in the entry that holds its first byte (the
// separator after an entry counting as the entry's).
void CheckEntries(const std::vector<std::string>& entries) {
  std::string joined;
  std::vector<std::size_t> entryOf;  // for each byte of joined, and one past its end
  for (std::size_t k = 0; k < entries.size(); ++k) {
    joined += entries[k];
    if (k + 1 < entries.size()) joined += ListSeparator;
    entryOf.resize(joined.size(), k);
  }
  entryOf.push_back(entries.empty() ? 0 : entries.size() - 1);
  std::vector<EntryToken> tokens = SplitEntries(entries);
  std::vector<std::string> texts;
  for (const EntryToken& token : tokens) texts.push_back(token.Text);
  Check(texts == PlainTokens(joined), "entries are cut as their joined text");
  // Where each token of the joined text begins: blanks in front are dropped.
  std::size_t start = joined.find_first_not_of(' ');
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Check(tokens[k].Entry == entryOf[start], "a token begins in the entry of its first byte");
    start += texts[k].size() + 1;
  }
}

// The values of every token beginning with "-" + key (bare tokens for the
// empty key), in command-line order, an empty one dropped only while none came
// before it; the typed values are cut from the typed spellings beside them.
void CheckOption(const std::string& key, const CommandLine& commandLine) {
  std::vector<std::string> expected, expectedTyped;
  bool expectedFound = false;
  std::string prefix = key.empty() ? "" : "-" + key;
  for (const CommandToken& token : commandLine.Tokens) {
    if (token.Upper.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.Upper.empty() && token.Upper[0] == '-') continue;
    expectedFound = true;
    std::string value = token.Upper.substr(prefix.size());
    if (value.empty() && expected.empty()) continue;
    expected.push_back(value);
    expectedTyped.push_back(token.Typed.substr(prefix.size()));
  }
  OptionValues option = GetOption(commandLine, key);
  Check(option.Given == expectedFound, "an option is found exactly when a token matches");
  Check(option.Values == expected, "option values are the matching tokens in order");
  Check(option.TypedValues == expectedTyped, "typed option values are cut from the typed tokens");
  Check(OptionGiven(commandLine, key) == expectedFound, "an option is given when it is found");
}

// Arguments without quotes and separators come back as one token each.
void CheckArguments(const std::vector<std::string>& arguments) {
  CommandLine commandLine = ReadCommandLine(arguments);
  Check(commandLine.CommandText == UpperCase(commandLine.TypedCommandText),
        "the command text is the typed one upper-cased");
  std::vector<std::string> upper, typed;
  for (const CommandToken& token : commandLine.Tokens) {
    upper.push_back(token.Upper);
    typed.push_back(token.Typed);
    Check(token.Upper == UpperCase(token.Typed), "each token is its typed one upper-cased");
  }
  Check(upper == SplitCommandLine(commandLine.CommandText),
        "the tokens are those of the command text");
  Check(typed == SplitCommandLine(commandLine.TypedCommandText),
        "the typed tokens are those of the typed text");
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
  std::vector<std::string> upper = PlainTokens(commandLine.CommandText);
  std::vector<std::string> typed = PlainTokens(commandLine.TypedCommandText);
  Check(upper.size() == typed.size(), "letter case changes no token boundary");
  for (std::size_t k = 0; k < upper.size(); ++k) commandLine.Tokens.push_back({typed[k], upper[k]});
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
  // The same pieces as entries, as the gathered names of a run are cut.
  CheckEntries(arguments);
  return 0;
}
