// The command text, its tokens and the option lookup; joined lists.
#ifndef BRINDLE_CMDLINE_COMMAND_LINE_H_
#define BRINDLE_CMDLINE_COMMAND_LINE_H_

#include <string>
#include <vector>

// Separates the entries of a joined list (tokens, option values, names, symbols).
constexpr char ListSeparator = '\xFF';

// The command line, read once and split once.
struct CommandLine {
  std::string CommandText;               // the command tail, upper-cased
  std::string TypedCommandText;          // the same, letter case kept (for the output's spelling)
  std::vector<std::string> Tokens;       // the tokens of CommandText
  std::vector<std::string> TypedTokens;  // the same tokens as typed, one for one
};

// The command line made from the program's arguments.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// ASCII letters a to z upper-cased; every other byte unchanged.
std::string UpperCase(std::string text);

// Appends entry to a joined list, with a separator when the list holds something.
void AppendEntry(std::string& list, const std::string& entry);

// Cuts text at blanks outside double quotes and at every ListSeparator;
// count is the number of tokens, which mode 1 also stores into tokens.
void SplitCommandLine(const std::string& text, std::vector<std::string>& tokens, int mode,
                      int& count);

// The entries of a joined list (or the tokens of a text), in order.
std::vector<std::string> SplitList(const std::string& text);

// Where each token of SplitList(text) begins in text.
std::vector<std::size_t> TokenStarts(const std::string& text);

// The entries of a joined list cut at ListSeparator alone, blanks kept; none
// for the empty text.
std::vector<std::string> SplitJoined(const std::string& list);

// The joined values of every token beginning with "-" + key (the bare tokens
// for the empty key), in command-line order; found when any token matched.
void GetOption(const CommandLine& commandLine, const std::string& key, std::string& values,
               bool& found);

// As GetOption, with the values taken in the letter case the user typed.
void GetTypedOption(const CommandLine& commandLine, const std::string& key, std::string& values,
                    bool& found);

// True when some token begins with "-" + key; its values are not wanted.
bool OptionGiven(const CommandLine& commandLine, const std::string& key);

#endif  // BRINDLE_CMDLINE_COMMAND_LINE_H_
