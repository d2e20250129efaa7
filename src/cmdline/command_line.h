// The command text, cut once into tokens, and the option lookup over them;
// the one tokenizer, which also cuts the gathered names of the input set.
#ifndef BRINDLE_CMDLINE_COMMAND_LINE_H_
#define BRINDLE_CMDLINE_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "directives/letter_case.h"

// The arguments after the program's name as one command tail, letter case
// kept: joined by single blanks, an argument holding a blank and no double
// quote put back into double quotes.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

// A byte that cuts a text like a blank, even inside double quotes.
constexpr char ListSeparator = '\xFF';

// One token of the command line in both spellings; upper-casing changes only
// a to z, so it moves no cut.
struct CommandToken {
  std::string Typed;  // as the user typed it
  std::string Upper;  // the same upper-cased: options are matched against this
};

// The command line, read once and cut once.
struct CommandLine {
  std::string CommandText;           // the arguments joined by blanks, upper-cased
  std::string TypedCommandText;      // the same, letter case kept
  std::vector<CommandToken> Tokens;  // the tokens of the text, in order
};

// The values of every token that begins with one option, in command-line
// order, each added by AppendEntry; the two lists stand one for one.
struct OptionValues {
  bool Given = false;                    // some token matched
  std::vector<std::string> Values;       // upper-cased
  std::vector<std::string> TypedValues;  // the same in the letter case the user typed
};

// A token cut from a list of entries, and the entry it begins in.
struct EntryToken {
  std::string Text;
  std::size_t Entry = 0;
};

// The command line made from the program's arguments.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// Appends entry to list unless both are empty: an empty value at the very
// front adds nothing, and any later one counts as an entry.
void AppendEntry(std::vector<std::string>& list, std::string entry);

// Cuts entries, taken as one text with a cut between each two, at blanks
// outside double quotes and at every ListSeparator; the quote state runs on
// from one entry into the next, and blanks at the two ends of the whole are
// dropped. None when the whole holds only blanks.
std::vector<EntryToken> SplitEntries(const std::vector<std::string>& entries);

// The tokens of text, cut as SplitEntries cuts a single entry.
std::vector<std::string> SplitCommandLine(const std::string& text);

// The values of every token beginning with "-" + key (the bare tokens for
// the empty key).
OptionValues GetOption(const CommandLine& commandLine, const std::string& key);

// True when some token begins with "-" + key; its values are not wanted.
bool OptionGiven(const CommandLine& commandLine, const std::string& key);

#endif  // BRINDLE_CMDLINE_COMMAND_LINE_H_
