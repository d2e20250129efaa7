// The main sequence of a run, from the command line to "  Done.".
#include "driver/driver.h"

#include <cstdint>
#include <new>

#include "cmdline/command_line.h"
#include "cmdline/options.h"
#include "directives/condition_stack.h"
#include "directives/symbol_list.h"
#include "driver/dependency_file.h"
#include "driver/errors.h"
#include "driver/input_set.h"
#include "driver/process_module.h"
#include "driver/run.h"
#include "files/file_access.h"
#include "files/names.h"
#include "files/output_file.h"
#include "lines/lines.h"
#include "os/console.h"
#include "os/os.h"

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

// The options the usage text leaves out; --help lists them after the others.
// The usage text after a failed run stays as it was.
constexpr const char* MoreOptions[] = {
    "  -m<file>       Write make rules naming the output and every file read",
    "  -v             Show each module's line counts, and where a run stopped",
    "  -w<line>       Show which module line gives output line <line>; write nothing",
    "  --check        Report likely mistakes as FILE:LINE: warnings; write nothing",
    "  --map          Map output line references on stdin to module lines",
    "  --help         Show this list of options",
    "  --version      Show the version",
};

// --help and --version answer whatever else the command line holds.
bool AnsweredHelpOrVersion(const Options& options) {
  if (options.HelpWanted) {
    // The usage text with the other options before its closing lines.
    PrintLine(Banner);
    for (const char* line : UsageText) {
      if (*line == '\0') {
        for (const char* more : MoreOptions) PrintLine(more);
      }
      PrintLine(line);
    }
    return true;
  }
  if (options.VersionWanted) {
    PrintLine(Banner);
    return true;
  }
  return false;
}

// A run that writes its output: not one of -w, --check and --map.
bool Builds(const Options& options) {
  return !options.TraceGiven && !options.CheckWanted && !options.MapWanted;
}

// The console lines of a run; --map leaves standard output to the messages.
void Say(const Options& options, const std::string& line) {
  if (!options.QuietMode && !options.MapWanted) PrintLine(line);
}

void ShowUsage(const Options& options) {
  if (options.QuietMode) return;
  for (const char* line : UsageText) PrintErrorLine(line);
}

void ShowSummary(const Run& run) {
  const Options& options = run.options;
  Say(options, "  Processing " + std::to_string(run.inputs.InputCount) + " input file(s).");
  // --check writes nothing, so it says what it checks instead.
  Say(options, (options.CheckWanted ? "  Checking " : "  Outputting to ") + run.inputs.OutputName +
                   ".");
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
  return IdentifyPath(run.inputs.OutputPath, output) && IsAnInput(run.files, run.inputs, output);
}

// Merges one module into the output, whose line count before it is given;
// prints where the traced line came from (-w), and with -v the module's
// counts. The number of lines it wrote, counted in full only when needed.
std::uint64_t MergeModule(Run& run, std::size_t index, const OpenedFile& output, bool writing,
                          std::uint64_t linesBefore, LineTrace& trace) {
  const Options& options = run.options;
  const std::string& name = run.inputs.InputNames[index];
  LineModes modes{options.NoDirectives, options.CommentMode, options.SmallMode};
  ModuleLines lines;
  lines.write = writing;
  lines.module = index;
  lines.outputBefore = linesBefore;
  if (trace.Next < trace.Lines.size()) lines.trace = &trace;
  if (options.CheckWanted) lines.checks = &run.checks;
  lines.countRuns = options.VerboseMode || lines.trace != nullptr || lines.checks != nullptr;
  std::size_t tracedBefore = trace.Next;
  std::string message;
  bool finished = ProcessModule(name, output, modes, run.files, run.directives, lines, message);
  if (options.TraceGiven && trace.Next > tracedBefore) {
    PrintLine("  Output line " + std::to_string(trace.Lines[0].OutputLine) + " comes from " +
              name + ", line " + std::to_string(trace.Lines[0].From) + ".");
  }
  // --check has noted where the directives would stop the build as an error,
  // and goes on with the next module.
  if (!finished && !(options.CheckWanted && lines.stopped)) {
    if (options.CheckWanted) ShowFindings(run);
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

// The record of a file the run writes, before it is opened.
OpenedFile FileToWrite(const std::string& typedName, const std::string& path) {
  OpenedFile file;
  file.requestedName = typedName;
  file.path = path;
  file.mode = OpenMode::Write;
  return file;
}

}  // namespace

Difference MergeModules(Run& run, LineTrace& trace) {
  const Options& options = run.options;
  const bool quiet = options.QuietMode;
  bool writing = Builds(options);
  OpenedFile output = FileToWrite(run.inputs.OutputTypedName, run.inputs.OutputPath);
  OpenedFile rules = FileToWrite(run.inputs.DependencyTypedName, run.inputs.DependencyPath);
  const bool withRules = writing && !run.inputs.DependencyName.empty();
  std::string message;
  // Both names are met before any module is read.
  if (writing) OpenFile(run.files, output, message);
  if (withRules) OpenFile(run.files, rules, message);
  // --map traces lines of the output the assembler read: the merge has to be
  // that file, byte for byte.
  bool comparing = false;
  if (options.MapWanted) {
    output.mode = OpenMode::Check;
    comparing = OpenFile(run.files, output, message);
  }
  std::uint64_t outputLines = 0;
  for (std::size_t index = 0; index < run.inputs.InputNames.size(); ++index) {
    outputLines += MergeModule(run, index, output, writing || comparing, outputLines, trace);
  }
  if (options.TraceGiven && run.inputs.TracedLine > outputLines) {
    Fail(quiet, "Output has only " + std::to_string(outputLines) + " lines.");
  }

  if (comparing) return CloseChecked(run.files, output);
  // The rules take their place before the output, so that no interruption
  // leaves a new output beside rules that do not name what it was made from.
  if (withRules) {
    WriteDependencyFile(run.inputs, run.files, rules);
    CloseFiles(run.files, {&rules, &output});
  } else if (writing) {
    CloseFile(run.files, output);
  }
  return {};
}

namespace {

// A failure a build meets before its first module ends the run; --check
// notes it as a finding and goes on, so that one run shows every one.
void Refuse(Run& run, const std::string& message) {
  if (!run.options.CheckWanted) Fail(run.options.QuietMode, message);
  run.CommandLineErrors.push_back(message);
}

// --check: what a build would meet when it opens the output and the
// dependency file, which the check, writing nothing, does not open.
void CheckFilesToWrite(Run& run) {
  const InputSet& inputs = run.inputs;
  std::string refusal = OutputRefusal(inputs.OutputPath, inputs.OutputTypedName);
  if (!refusal.empty()) Refuse(run, refusal);
  if (inputs.DependencyName.empty()) return;
  refusal = OutputRefusal(inputs.DependencyPath, inputs.DependencyTypedName);
  if (!refusal.empty()) Refuse(run, refusal);
}

}  // namespace

void PrepareRun(Run& run) {
  const Options& options = run.options;
  SeedTempCounter(run.files, HundredthsSinceMidnight());
  Say(options, Banner);
  std::string message;
  if (!BuildInputSet(options, run.files, run.inputs, message)) {
    // --check shows the failure as a finding, without the usage text.
    if (options.CheckWanted) {
      run.CommandLineErrors = run.inputs.OptionErrors;
      if (run.CommandLineErrors.empty()) run.CommandLineErrors.push_back(message);
      throw RunEnded{ShowFindings(run)};
    }
    ShowUsage(options);
    Fail(options.QuietMode, message);
  }
  run.inputs.OutputPath =
      ResolveOutputName(run.files.Listings, run.inputs.OutputName, run.inputs.OutputTypedName);
  if (!run.inputs.DependencyName.empty()) {
    run.inputs.DependencyPath = ResolveOutputName(
        run.files.Listings, run.inputs.DependencyName, run.inputs.DependencyTypedName);
  }
  run.directives.SymbolList = SeedSymbolList(options.Symbols);
  if (options.CheckWanted) StartChecks(run.checks, options.Symbols);
  ShowSummary(run);

  // Writing into a file that is still to be read would destroy it.
  if (OutputIsAnInput(run))
    Refuse(run, "Output file " + run.inputs.OutputName + " is also an input file.");
  // So would writing the rules over the output or over an input.
  if ((Builds(options) || options.CheckWanted) && !run.inputs.DependencyName.empty() &&
      !DependencyFileIsFree(run.inputs, run.files, message))
    Refuse(run, message);
  if (options.CheckWanted) CheckFilesToWrite(run);
}

namespace {

int MainSequence(Run& run, const std::vector<std::string>& arguments) {
  // The command line is read once; the console flags come first.
  run.options = ReadOptions(ReadCommandLine(arguments));
  const Options& options = run.options;
  if (AnsweredHelpOrVersion(options)) return 0;
  if (options.MapWanted) return MapMessages(run);
  PrepareRun(run);
  LineTrace trace;
  if (options.TraceGiven) trace.Lines.push_back({run.inputs.TracedLine});
  MergeModules(run, trace);
  if (!options.CheckWanted) {
    Say(options, "  Done.");
    return 0;
  }
  // A build with these options would have stopped where an error was found.
  int status = ShowFindings(run);
  if (!FoundAnError(run.checks) && run.CommandLineErrors.empty()) Say(options, "  Done.");
  return status;
}

}  // namespace

namespace {

int MainSequenceOrStop(Run& run, const std::vector<std::string>& arguments) {
  try {
    return MainSequence(run, arguments);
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

}  // namespace

// Whatever ended the run, the files still open are closed as they stand and
// the output's temporary is removed; after success nothing is left of either.
int RunBrindle(const std::vector<std::string>& arguments) {
  Run run;
  int status = MainSequenceOrStop(run, arguments);
  AbandonFiles(run.files);
  return status;
}
