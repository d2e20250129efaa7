// Reading the options of a run from the command line's tokens.
#include "cmdline/options.h"

#include <utility>

namespace {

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
  const std::vector<CommandToken>& tokens = commandLine.Tokens;
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    const std::string& next = tokens[k + 1].Typed;
    if (tokens[k].Upper == "-L" && !next.empty() && next[0] != '-')
      options.DetachedLists.emplace_back(tokens[k].Typed, next);
  }
  return options;
}
