// The options of a run, read once from the command line: every later step
// takes what it needs from this value.
#ifndef BRINDLE_CMDLINE_OPTIONS_H_
#define BRINDLE_CMDLINE_OPTIONS_H_

#include <cstdint>
#include <string>

#include "cmdline/command_line.h"

// An option that names one file (-o, -m): its joined values, upper-cased and
// as typed; whether to accept them is BuildInputSet's business.
struct FileOption {
  bool Given = false;     // some token begins with the option
  std::string Name;       // the joined values, upper-cased
  std::string TypedName;  // the same in the letter case the user typed
};

// Each flag is set by its short key or its long key, matched as a prefix of
// a token ("-qx" and "--quietly" are quiet too).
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
  FileOption Output;           // -o: the output file
  FileOption Dependency;       // -m: the dependency file
  bool TraceGiven = false;     // -w: an output line to trace back
  std::uint64_t TracedLine = 0;  // -w: its number; 0 when the value is no number from 1 up
  std::string Symbols;         // -d: the values joined, the seed of the symbols
  bool NamesGiven = false;     // some bare token (an input module) was given
  std::string Names;           // the bare tokens joined
  bool ListsGiven = false;     // some -l token was given
  std::string ListNames;       // -l: the list files' names joined
};

// Reads every option of commandLine at once.
Options ReadOptions(const CommandLine& commandLine);

#endif  // BRINDLE_CMDLINE_OPTIONS_H_
