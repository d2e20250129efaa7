// The main sequence of a run, from the command line to "  Done.".
#include "driver/driver.h"

#include <cstdint>
#include <new>

#include "cmdline/command_line.h"
#include "cmdline/input_set.h"
#include "cmdline/options.h"
#include "directives/condition_stack.h"
#include "directives/symbol_list.h"
#include "driver/dependency_file.h"
#include "driver/errors.h"
#include "driver/process_module.h"
#include "fileio/file_access.h"
#include "platform/platform.h"

namespace {

constexpr const char* Banner = "Brindle v1.4 -- Multiple Module Support for A68K : by Drommel";

constexpr const char* UsageText[] = {
    "Usage:  brindle [options] -o<file> [-l]<file> [[-l]<file>...]",
    "  -o<file>       Specify the output file",
    "  [-l]<file>     Specify the input file(s)",
    "                 Use -l to denote a list file.",
    "  Options:",
    "  -c, --comment  Lines removed by commenting them",
    "  -d<symbol>     Defines <symbol> as if using a directive",
    "  -n, --nodir    Do not process directives",
    "  -q, --quiet    Do not display extra information",
    "  -s, --small    Output smallest possible form",
    "",
    "Please read documentation for more exact information about usage.",
};

// Everything one run owns, made fresh for every run and passed down.
struct Run {
  Options options;             // read once from the command line
  FileAccess files;            // the temporary-name counter, open files, directory listings
  InputSet inputs;             // what BuildInputSet found
  DirectiveState directives;   // the symbols, and the stack of the module at hand
};

// --help and --version answer whatever else the command line holds.
bool AnsweredHelpOrVersion(const Options& options) {
  if (options.HelpWanted) {
    PrintLine(Banner);
    for (const char* line : UsageText) PrintLine(line);
    return true;
  }
  if (options.VersionWanted) {
    PrintLine(Banner);
    return true;
  }
  return false;
}

void Say(const Options& options, const std::string& line) {
  if (!options.QuietMode) PrintLine(line);
}

void ShowUsage(const Options& options) {
  if (options.QuietMode) return;
  for (const char* line : UsageText) PrintErrorLine(line);
}

void ShowSummary(const Run& run) {
  const Options& options = run.options;
  Say(options, "  Processing " + std::to_string(run.inputs.InputCount) + " input file(s).");
  Say(options, "  Outputting to " + run.inputs.OutputName + ".");
  if (options.NoDirectives) Say(options, "  Directives will be ignored.");
  if (options.SmallMode) {
    Say(options, "  Outputting smallest possible module.");
  } else if (options.CommentMode) {
    Say(options, "  Removal of lines by commenting.");
  }
}

// The output is an existing file that is also read as a module or a list.
bool OutputIsAnInput(Run& run) {
  FileId output;
  std::string path =
      ResolveOutputName(run.files.Listings, run.inputs.OutputName, run.inputs.OutputTypedName);
  return IdentifyPath(path, output) && IsAnInput(run.files, run.inputs, output);
}

// Merges one module into the output, whose line count before it is given;
// prints where the traced line came from, and with -v the module's counts.
// The number of lines it wrote, counted in full only with -v or -w.
std::uint64_t MergeModule(Run& run, const std::string& name, const OpenedFile& output,
                          std::uint64_t linesBefore) {
  const Options& options = run.options;
  std::uint64_t tracedLine = run.inputs.TracedLine;
  LineModes modes{options.NoDirectives, options.CommentMode, options.SmallMode};
  ModuleLines lines;
  lines.write = tracedLine == 0;
  lines.countRuns = options.VerboseMode || tracedLine != 0;
  lines.traced = tracedLine > linesBefore ? tracedLine - linesBefore : 0;
  std::string message;
  bool finished = ProcessModule(name, output, modes, run.files, run.directives, lines, message);
  if (lines.tracedFrom != 0) {
    PrintLine("  Output line " + std::to_string(tracedLine) + " comes from " + name + ", line " +
              std::to_string(lines.tracedFrom) + ".");
  }
  if (!finished) {
    if (options.VerboseMode) {
      FailAt(options.QuietMode, message,
             "  in " + name + ", line " + std::to_string(lines.read) + ".");
    }
    Fail(options.QuietMode, message);
  }
  if (options.VerboseMode) {
    Say(options, "  " + name + ": " + std::to_string(lines.read) + " lines read, " +
                     std::to_string(lines.written) + " written.");
  }
  return lines.written;
}

// The modules one after another into the output; tracing a line (-w) opens
// no output and writes nothing.
void MergeModules(Run& run) {
  const bool quiet = run.options.QuietMode;
  const std::uint64_t tracedLine = run.inputs.TracedLine;
  bool writing = tracedLine == 0;
  OpenedFile output;
  output.requestedName = run.inputs.OutputName;
  output.typedName = run.inputs.OutputTypedName;
  output.mode = 1;
  std::string message;
  if (writing && !OpenFile(run.files, output, message)) Fail(quiet, message);
  std::uint64_t outputLines = 0;
  for (const std::string& moduleName : run.inputs.InputNames) {
    outputLines += MergeModule(run, moduleName, output, outputLines);
  }
  if (tracedLine > outputLines) {
    Fail(quiet, "Output has only " + std::to_string(outputLines) + " lines.");
  }

  // Closing copies a temporary output to its name; the rules follow it.
  if (writing) {
    CloseFile(run.files, output);
    if (!run.inputs.DependencyName.empty() &&
        !WriteDependencyFile(run.inputs, run.files, message)) {
      Fail(quiet, message);
    }
  }
}

void MainSequence(Run& run, const std::vector<std::string>& arguments) {
  // The command line is read once; the console flags come first, then the
  // temporary-name counter.
  run.options = ReadOptions(ReadCommandLine(arguments));
  const Options& options = run.options;
  if (AnsweredHelpOrVersion(options)) return;
  MakeTempName(run.files, "", 1, HundredthsSinceMidnight());
  Say(options, Banner);

  // Input set; on failure the usage text comes before the message.
  std::string message;
  if (!BuildInputSet(options, run.files, run.inputs, message)) {
    ShowUsage(options);
    Fail(options.QuietMode, message);
  }
  run.directives.SymbolList = SeedSymbolList(SplitJoined(options.Symbols));
  ShowSummary(run);

  // Writing into a file that is still to be read would destroy it.
  if (OutputIsAnInput(run)) {
    Fail(options.QuietMode, "Output file " + run.inputs.OutputName + " is also an input file.");
  }
  MergeModules(run);
  Say(options, "  Done.");
}

}  // namespace

// The run's file table closes whatever is still open, as it stands, when the
// run goes out of scope after a failure.
int RunBrindle(const std::vector<std::string>& arguments) {
  Run run;
  try {
    MainSequence(run, arguments);
    return 0;
  } catch (const RunEnded& end) {
    return end.exitStatus;
  } catch (const Refusal& refusal) {
    ShowFatalStop(refusal.reason);
    return 1;
  } catch (const std::bad_alloc&) {
    ShowFatalStop("Out of memory.");
    return 1;
  }
}
