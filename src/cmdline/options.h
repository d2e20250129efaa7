// The options of a run, read once from the command line: every later step
// takes what it needs from this value.
#ifndef BRINDLE_CMDLINE_OPTIONS_H_
#define BRINDLE_CMDLINE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/command_line.h"

// Each flag is set by its short key or its long key, matched as a prefix of
// a token ("-qx" and "--quietly" are quiet too). A file option (-o, -m) keeps
// all its values; whether to accept them is BuildInputSet's business.
struct Options {
  bool HelpWanted = false;     // --help: the usage text with every option, nothing else
  bool VersionWanted = false;  // --version: the banner, nothing else
  bool QuietMode = false;      // -q, --quiet: print nothing but a fatal stop
  bool NoDirectives = false;   // -n, --nodir: every line is kept as it is
  bool CommentMode = false;    // -c, --comment: excluded lines written as ";" + line
  bool SmallMode = false;      // -s, --small: comments stripped from kept lines
  bool VerboseMode = false;    // -v: a line per module, and where a run stopped
  bool CheckWanted = false;    // --check: findings on standard error, no file written
  bool MapWanted = false;      // --map: line references on standard input mapped back
  OptionValues Output;         // -o: the output file
  OptionValues Dependency;     // -m: the dependency file
  bool TraceGiven = false;     // -w: an output line to trace back
  std::uint64_t TracedLine = 0;        // -w: its number; 0 unless one value, a number from 1 up
  std::vector<std::string> Symbols;    // -d: the values, the seed of the symbols
  bool NamesGiven = false;             // some bare token (an input module) was given
  std::vector<std::string> Names;      // the bare tokens
  bool ListsGiven = false;             // some -l token was given
  std::vector<std::string> ListNames;  // -l: the list files' names
  // A "-l" with nothing attached and the name after it, as typed: that name
  // is read as a module, which --check points out.
  std::vector<std::pair<std::string, std::string>> DetachedLists;
  // The same for a "-d" with nothing attached: the name after it is read as
  // a module, and no symbol is defined.
  std::vector<std::pair<std::string, std::string>> DetachedSymbols;
  // Tokens that begin with "-" and that no option takes, as typed: a build
  // passes over them, which --check points out.
  std::vector<std::string> IgnoredOptions;
};

// Reads every option of commandLine at once.
Options ReadOptions(const CommandLine& commandLine);

// The long option ("--small") one edit away from token, letter case ignored;
// empty when there is none.
std::string NearestLongOption(const std::string& token);

#endif  // BRINDLE_CMDLINE_OPTIONS_H_
