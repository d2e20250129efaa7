// The command text, its tokens and the option lookup.
#include "cmdline/command_line.h"

#include "platform/platform.h"

std::string CommandText;
std::string TypedCommandText;

namespace {

// The lookup over CommandText; the values are cut from the tokens of
// valueText, whose tokens stand one for one beside those of CommandText.
void LookUp(const std::string& key, const std::string& valueText, std::string& values,
            bool& found) {
  values.clear();
  found = false;
  std::vector<std::string> tokens = SplitList(CommandText);
  std::vector<std::string> valueTokens = SplitList(valueText);
  std::string prefix = key.empty() ? "" : "-" + key;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const std::string& token = tokens[k];
    if (token.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.empty() && token[0] == '-') continue;
    found = true;
    AppendEntry(values, valueTokens[k].substr(prefix.size()));
  }
}

}  // namespace

void ReadCommandLine(const std::vector<std::string>& arguments) {
  TypedCommandText = CommandTailFromArguments(arguments);
  CommandText = UpperCase(TypedCommandText);
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void AppendEntry(std::string& list, const std::string& entry) {
  if (!list.empty()) list += ListSeparator;
  list += entry;
}

void SplitCommandLine(const std::string& text, std::vector<std::string>& tokens, int mode,
                      int& count) {
  count = 0;
  if (mode == 1) tokens.clear();
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return;
  std::size_t last = text.find_last_not_of(' ');
  std::string marked = text.substr(first, last - first + 1) + ListSeparator;
  bool inQuotes = false;
  for (char& c : marked) {
    if (c == '"') inQuotes = !inQuotes;
    if (c == ' ' && !inQuotes) c = ListSeparator;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = marked.find(ListSeparator, start)) != std::string::npos;
       start = end + 1) {
    if (mode == 1) tokens.push_back(marked.substr(start, end - start));
    ++count;
  }
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> tokens;
  int count = 0;
  SplitCommandLine(text, tokens, 1, count);
  return tokens;
}

void GetOption(const std::string& key, std::string& values, bool& found) {
  LookUp(key, CommandText, values, found);
}

bool OptionGiven(const std::string& key) {
  std::string values;
  bool found = false;
  GetOption(key, values, found);
  return found;
}

void GetTypedOption(const std::string& key, std::string& values, bool& found) {
  LookUp(key, TypedCommandText, values, found);
}
