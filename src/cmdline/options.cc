// Reading the options of a run from the command line's tokens.
#include "cmdline/options.h"

#include <utility>

#include "directives/directive_checks.h"
#include "directives/letter_case.h"

namespace {

// Every key ReadOptions looks up: a token that begins with "-" followed by
// none of them is no option, and no module either.
constexpr const char* OptionKeys[] = {"-HELP", "-VERSION", "Q", "-QUIET", "N", "-NODIR",
                                      "C",     "-COMMENT", "S", "-SMALL", "V", "-CHECK",
                                      "-MAP",  "O",        "M", "W",      "D", "L"};

bool TakenAsOption(const std::string& upper) {
  for (const char* key : OptionKeys) {
    if (upper.compare(0, std::string(key).size() + 1, std::string("-") + key) == 0) return true;
  }
  return false;
}

// A "-l" or "-d" standing alone, and the name after it that is then read as
// a module; an option after it is no such name.
std::vector<std::pair<std::string, std::string>> Detached(const std::vector<CommandToken>& tokens,
                                                          const std::string& option) {
  std::vector<std::pair<std::string, std::string>> detached;
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    const std::string& next = tokens[k + 1].Typed;
    if (tokens[k].Upper == option && !next.empty() && next[0] != '-')
      detached.emplace_back(tokens[k].Typed, next);
  }
  return detached;
}

bool FlagGiven(const CommandLine& commandLine, const std::string& shortKey,
               const std::string& longKey) {
  return OptionGiven(commandLine, shortKey) || OptionGiven(commandLine, longKey);
}

// -w: one line number, counted from 1; 0 for anything else, a second -w
// included. A number too large for any output is kept at the largest value,
// which no output reaches.
std::uint64_t LineNumberOf(const std::vector<std::string>& values) {
  if (values.size() != 1) return 0;
  const std::uint64_t largest = ~std::uint64_t{0};
  std::uint64_t number = 0;
  for (char c : values.front()) {
    if (c < '0' || c > '9') return 0;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
  }
  return number;
}

}  // namespace

Options ReadOptions(const CommandLine& commandLine) {
  Options options;
  options.HelpWanted = OptionGiven(commandLine, "-HELP");
  options.VersionWanted = OptionGiven(commandLine, "-VERSION");
  options.QuietMode = FlagGiven(commandLine, "Q", "-QUIET");
  options.NoDirectives = FlagGiven(commandLine, "N", "-NODIR");
  options.CommentMode = FlagGiven(commandLine, "C", "-COMMENT");
  options.SmallMode = FlagGiven(commandLine, "S", "-SMALL");
  options.VerboseMode = OptionGiven(commandLine, "V");
  options.CheckWanted = OptionGiven(commandLine, "-CHECK");
  options.MapWanted = OptionGiven(commandLine, "-MAP");
  options.Output = GetOption(commandLine, "O");
  options.Dependency = GetOption(commandLine, "M");
  OptionValues trace = GetOption(commandLine, "W");
  options.TraceGiven = trace.Given;
  options.TracedLine = LineNumberOf(trace.Values);
  options.Symbols = GetOption(commandLine, "D").Values;
  OptionValues names = GetOption(commandLine, "");
  options.NamesGiven = names.Given;
  options.Names = std::move(names.Values);
  OptionValues lists = GetOption(commandLine, "L");
  options.ListsGiven = lists.Given;
  options.ListNames = std::move(lists.Values);
  options.DetachedLists = Detached(commandLine.Tokens, "-L");
  options.DetachedSymbols = Detached(commandLine.Tokens, "-D");
  for (const CommandToken& token : commandLine.Tokens) {
    if (!token.Upper.empty() && token.Upper[0] == '-' && !TakenAsOption(token.Upper))
      options.IgnoredOptions.push_back(token.Typed);
  }
  return options;
}

std::string NearestLongOption(const std::string& token) {
  std::string upper = UpperCase(token);
  for (const char* key : OptionKeys) {
    std::string option = std::string("-") + key;
    if (key[0] != '-' || NearDistance(upper, option) != 1) continue;
    return LowerCase(option);
  }
  return "";
}
