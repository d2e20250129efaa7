// The main loop over one module's lines, and the shaping of each line.
#ifndef BRINDLE_DRIVER_PROCESS_MODULE_H_
#define BRINDLE_DRIVER_PROCESS_MODULE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directives/condition_stack.h"
#include "directives/directive_checks.h"
#include "directives/line_verdict.h"
#include "files/file_access.h"

// The options that decide what becomes of a line.
struct LineModes {
  bool NoDirectives = false;  // -n: every line is Kept, none is examined
  bool CommentMode = false;   // -c: an Excluded line is written as ";" + line
  bool SmallMode = false;     // -s: a Kept line loses its comment
};

// Output lines to trace back to the module lines they come from (-w, --map).
struct TracedLine {
  std::uint64_t OutputLine = 0;  // from 1
  std::size_t Module = 0;        // found in: the module's place in the run's order
  std::uint64_t From = 0;        // found at: the module's line; 0 while not reached
};

struct LineTrace {
  std::vector<TracedLine> Lines;  // by ascending output line, each once
  std::size_t Next = 0;           // the first of them not reached yet
};

// How ProcessModule treats one module's lines, and what it counts of them.
struct ModuleLines {
  bool write = true;                  // false: lines are counted as written, never written (-w)
  bool countRuns = false;             // count the lines passed on in whole runs as well
  std::size_t module = 0;             // the module's place in the run's order (from 0)
  std::uint64_t outputBefore = 0;     // the lines written by the modules before it
  LineTrace* trace = nullptr;         // output lines to trace back, when given (needs countRuns)
  DirectiveChecks* checks = nullptr;  // --check: findings are noted here (needs countRuns)
  bool stopped = false;               // the directives stopped the run (a build: at line read)
  std::uint64_t read = 0;             // lines read so far by the line rules, empty ones too
  std::uint64_t written = 0;          // lines written so far
};

// Copies one module into the open output with a fresh condition stack;
// false, with the message, when the module cannot be opened or the
// directives stop the run. The counts of lines cover runs of plain lines only
// when lines.countRuns is set. With lines.checks, NUL bytes, an early Ctrl-Z
// and blocks left open are noted too, and a stop ends nothing: the module is
// read to its end, its lines after the stop counted as read, none as written.
bool ProcessModule(const std::string& moduleName, const OpenedFile& output,
                   const LineModes& modes, FileAccess& files, DirectiveState& directives,
                   ModuleLines& lines, std::string& message);

// The line without its comment: cut at the first ";" outside double quotes,
// trailing blanks removed, as a run's lines are cut in small mode; scratch is
// room to work in.
std::string_view StripComment(std::string_view line, std::string& scratch);

// The output text for a line by its verdict and the modes (empty: write
// nothing); scratch holds a commented-out line.
std::string_view ShapeLine(std::string_view line, LineVerdict verdict, const LineModes& modes,
                           std::string& scratch);

#endif  // BRINDLE_DRIVER_PROCESS_MODULE_H_
