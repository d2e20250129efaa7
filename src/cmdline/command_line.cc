// The command text, its tokens and the option lookup; the tokenizer that
// cuts a text, or a list of entries read as one text.
#include "cmdline/command_line.h"

#include <utility>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Joins the arguments with one blank each, adding quotes where a blank inside an argument would
// otherwise make SplitEntries cut it.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (k > 0) tail += ' ';
    // An argument that already holds a quote mark goes in unchanged, since further marks would
    // flip the tokenizer's in-quotes state at the wrong places.
    bool needsQuotes =
        argument.find(' ') != std::string::npos && argument.find('"') == std::string::npos;
    if (!needsQuotes) {
      tail += argument;
    } else if (argument[0] == '-' && IsAsciiLetter(argument[1])) {
      // -omy out.s becomes -o"my out.s": the option letter stays outside.
      tail += argument.substr(0, 2) + '"' + argument.substr(2) + '"';
    } else {
      // The token now begins with a quote mark, so GetOption finds it under the empty key, even if
      // a dash follows the mark.
      tail += '"' + argument + '"';
    }
  }
  return tail;
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  commandLine.TypedCommandText = CommandTailFromArguments(arguments);
  commandLine.CommandText = UpperCase(commandLine.TypedCommandText);
  for (std::string& typed : SplitCommandLine(commandLine.TypedCommandText)) {
    // The upper-case copy must be made before typed is moved from.
    std::string upper = UpperCase(typed);
    commandLine.Tokens.push_back({std::move(typed), std::move(upper)});
  }
  return commandLine;
}

// Drops empty entries only while the list is still empty: "", "A", "" leaves "A", "".
void AppendEntry(std::vector<std::string>& list, std::string entry) {
  if (!list.empty() || !entry.empty()) list.push_back(std::move(entry));
}

// The cut between two entries is no blank, so only the first entry loses
// blanks in front and only the last loses blanks behind. The bytes between
// two cuts are taken at once.
std::vector<EntryToken> SplitEntries(const std::vector<std::string>& entries) {
  const std::size_t count = entries.size();
  if (count == 0) return {};
  std::size_t lead = entries.front().find_first_not_of(' ');
  if (lead == std::string::npos && count == 1) return {};
  // A blank first entry followed by others still yields one empty token.
  if (lead == std::string::npos) lead = entries.front().size();
  const std::size_t last = entries.back().find_last_not_of(' ');
  const std::size_t lastEnd = last == std::string::npos ? 0 : last + 1;
  std::vector<EntryToken> tokens;
  tokens.reserve(count);
  EntryToken token;
  // Declared outside the loop, so a quote left open in one entry carries over into the next.
  bool inQuotes = false;
  for (std::size_t entry = 0; entry < count; ++entry) {
    const std::string& text = entries[entry];
    const std::size_t end = entry + 1 == count ? lastEnd : text.size();
    std::size_t start = entry == 0 ? lead : 0;
    for (std::size_t k = start; k < end; ++k) {
      char c = text[k];
      if (c == '"') inQuotes = !inQuotes;
      // ListSeparator cuts even inside quotes, a blank only outside them. Neighbouring cuts are
      // not merged: "a  b" with two blanks gives "a", "" and "b".
      if (c != ListSeparator && (c != ' ' || inQuotes)) continue;
      token.Text.append(text, start, k - start);
      tokens.push_back(std::move(token));
      // Sets the moved-from token afresh and notes the entry in which the next one starts.
      token = {{}, entry};
      start = k + 1;
    }
    if (start < end) token.Text.append(text, start, end - start);
    if (entry + 1 < count) {
      tokens.push_back(std::move(token));
      token = {{}, entry + 1};
    }
  }
  tokens.push_back(std::move(token));
  return tokens;
}

std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> tokens;
  for (EntryToken& token : SplitEntries({text})) tokens.push_back(std::move(token.Text));
  return tokens;
}

// Matches by prefix against the upper-case text, so key must be upper case, and "O" also accepts
// -OUT, with the value "UT". An empty key collects the tokens without a leading dash.
OptionValues GetOption(const CommandLine& commandLine, const std::string& key) {
  OptionValues option;
  const std::string prefix = key.empty() ? "" : "-" + key;
  for (const CommandToken& token : commandLine.Tokens) {
    if (token.Upper.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.Upper.empty() && token.Upper[0] == '-') continue;
    // Set even when AppendEntry drops an empty value, so Given can be true while Values is empty.
    option.Given = true;
    AppendEntry(option.Values, token.Upper.substr(prefix.size()));
    // The prefix was measured on Upper, so this relies on Typed having the same length.
    AppendEntry(option.TypedValues, token.Typed.substr(prefix.size()));
  }
  return option;
}

bool OptionGiven(const CommandLine& commandLine, const std::string& key) {
  return GetOption(commandLine, key).Given;
}
