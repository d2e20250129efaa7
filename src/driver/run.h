// One run's state, and the steps of a run that the driver's files share.
#ifndef BRINDLE_DRIVER_RUN_H_
#define BRINDLE_DRIVER_RUN_H_

#include <string>
#include <vector>

#include "cmdline/options.h"
#include "directives/condition_stack.h"
#include "directives/directive_checks.h"
#include "driver/input_set.h"
#include "driver/process_module.h"
#include "files/file_access.h"

// Everything one run owns, made fresh for every run and passed down.
struct Run {
  Options options;            // read once from the command line
  FileAccess files;           // the temporary-name counter, open files, directory listings
  InputSet inputs;            // what BuildInputSet found
  DirectiveState directives;  // the symbols, and the stack of the module at hand
  DirectiveChecks checks;     // --check: the findings so far
  // --check: what a build with these options would stop at before its first
  // module, each in the build's own words.
  std::vector<std::string> CommandLineErrors;
};

// The run up to its merge: the temporary-name counter, the banner, the input
// set (on failure the usage text comes before the message), the symbols and
// the summary.
void PrepareRun(Run& run);

// The modules one after another into the output, tracing the lines of trace
// as they go by. Tracing lines (-w, --map) and --check open no output and
// write nothing; --map compares the merge with the output on disk, when there
// is one, and gives back where the two first differ.
Difference MergeModules(Run& run, LineTrace& trace);

// --check: prints every finding once: the command line's first (options
// passed over, names passed over, then what would stop the build), then the
// module findings in reading order; 1 when there was any, else 0.
int ShowFindings(Run& run);

// --map: standard input to standard output with every reference to a line of
// the output rewritten to the module line it came from; the exit status.
int MapMessages(Run& run);

#endif  // BRINDLE_DRIVER_RUN_H_
