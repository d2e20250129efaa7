// The command text, its tokens and the option lookup.
#include "cmdline/command_line.h"

#include "platform/platform.h"

namespace {

// The lookup over the upper-cased tokens; the values are cut from
// valueTokens, which stand one for one beside them.
void LookUp(const std::vector<std::string>& tokens, const std::string& key,
            const std::vector<std::string>& valueTokens, std::string& values, bool& found) {
  values.clear();
  found = false;
  std::string prefix = key.empty() ? "" : "-" + key;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const std::string& token = tokens[k];
    if (token.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.empty() && !token.empty() && token[0] == '-') continue;
    found = true;
    AppendEntry(values, valueTokens[k].substr(prefix.size()));
  }
}

// The text from its first to its last non-blank (first: where that began),
// every blank outside double quotes turned into a ListSeparator, and one more
// ListSeparator at the end, so that each token ends at one.
std::string MarkSeparators(const std::string& text, std::size_t& first) {
  first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    first = 0;
    return {};
  }
  std::size_t last = text.find_last_not_of(' ');
  std::string marked = text.substr(first, last - first + 1) + ListSeparator;
  bool inQuotes = false;
  for (char& c : marked) {
    if (c == '"') inQuotes = !inQuotes;
    if (c == ' ' && !inQuotes) c = ListSeparator;
  }
  return marked;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  commandLine.TypedCommandText = CommandTailFromArguments(arguments);
  commandLine.CommandText = UpperCase(commandLine.TypedCommandText);
  commandLine.Tokens = SplitList(commandLine.CommandText);
  commandLine.TypedTokens = SplitList(commandLine.TypedCommandText);
  return commandLine;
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
  std::size_t first = 0;
  std::string marked = MarkSeparators(text, first);
  std::size_t start = 0;
  for (std::size_t end; (end = marked.find(ListSeparator, start)) != std::string::npos;
       start = end + 1) {
    if (mode == 1) tokens.push_back(marked.substr(start, end - start));
    ++count;
  }
}

std::vector<std::size_t> TokenStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  std::size_t first = 0;
  std::string marked = MarkSeparators(text, first);
  std::size_t start = 0;
  for (std::size_t end; (end = marked.find(ListSeparator, start)) != std::string::npos;
       start = end + 1) {
    starts.push_back(first + start);
  }
  return starts;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> tokens;
  int count = 0;
  SplitCommandLine(text, tokens, 1, count);
  return tokens;
}

std::vector<std::string> SplitJoined(const std::string& list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  std::size_t start = 0;
  for (std::size_t end; (end = list.find(ListSeparator, start)) != std::string::npos;
       start = end + 1) {
    entries.push_back(list.substr(start, end - start));
  }
  entries.push_back(list.substr(start));
  return entries;
}

void GetOption(const CommandLine& commandLine, const std::string& key, std::string& values,
               bool& found) {
  LookUp(commandLine.Tokens, key, commandLine.Tokens, values, found);
}

void GetTypedOption(const CommandLine& commandLine, const std::string& key, std::string& values,
                    bool& found) {
  LookUp(commandLine.Tokens, key, commandLine.TypedTokens, values, found);
}

bool OptionGiven(const CommandLine& commandLine, const std::string& key) {
  std::string values;
  bool found = false;
  GetOption(commandLine, key, values, found);
  return found;
}
