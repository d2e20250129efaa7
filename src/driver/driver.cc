// The main sequence of a run, from the command line to "  Done.".
#include "driver/driver.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "cmdline/command_line.h"
#include "cmdline/input_set.h"
#include "cmdline/options.h"
#include "directives/condition_stack.h"
#include "directives/directive_checks.h"
#include "directives/symbol_list.h"
#include "driver/dependency_file.h"
#include "driver/errors.h"
#include "driver/message_map.h"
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

// Everything one run owns, made fresh for every run and passed down.
struct Run {
  Options options;             // read once from the command line
  FileAccess files;            // the temporary-name counter, open files, directory listings
  InputSet inputs;             // what BuildInputSet found
  DirectiveState directives;   // the symbols, and the stack of the module at hand
  DirectiveChecks checks;      // --check: the findings so far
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

// Where a finding stands, as editors and build logs read it: "FILE:LINE: ".
std::string PlaceText(const std::string& path, std::uint64_t line) {
  return path + ":" + std::to_string(line) + ": ";
}

// --check: prints every finding once, names passed over first, then the
// module findings in reading order; 1 when there was any, else 0. Findings
// are the point of the run, so they are printed in quiet mode too.
int ShowFindings(Run& run) {
  FinishChecks(run.checks);
  std::unordered_set<std::string> shown;
  auto show = [&shown](const std::string& line) {
    if (shown.insert(line).second) PrintErrorLine(line);
  };
  for (const MissingName& missing : run.inputs.MissingNames) {
    const NamePlace& place = missing.Place;
    std::string where = place.ListName.empty()
                            ? "brindle: "
                            : PlaceText(DiskPath(run.files.Listings, place.ListName), place.Line);
    show(where + "warning: " + (missing.IsList ? "list file " : "") + missing.Name +
         " does not exist: the build passes over it");
  }
  std::vector<std::string> paths(run.inputs.InputNames.size());
  for (const Finding& finding : run.checks.Findings) {
    std::string& path = paths[finding.Place.Module];
    if (path.empty()) path = DiskPath(run.files.Listings, run.inputs.InputNames[finding.Place.Module]);
    show(PlaceText(path, finding.Place.Line) + (finding.Error ? "error: " : "warning: ") +
         finding.Text);
  }
  return shown.empty() ? 0 : 1;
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
  if (!finished) {
    // --check has shown where its directives stopped the run.
    if (options.CheckWanted && !run.checks.Findings.empty() && run.checks.Findings.back().Error)
      throw RunEnded{ShowFindings(run)};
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

// The modules one after another into the output. Tracing lines (-w, --map)
// and --check open no output and write nothing.
void MergeModules(Run& run, LineTrace& trace) {
  const Options& options = run.options;
  const bool quiet = options.QuietMode;
  bool writing = !options.TraceGiven && !options.CheckWanted && !options.MapWanted;
  OpenedFile output;
  output.requestedName = run.inputs.OutputName;
  output.typedName = run.inputs.OutputTypedName;
  output.mode = 1;
  std::string message;
  if (writing && !OpenFile(run.files, output, message)) Fail(quiet, message);
  std::uint64_t outputLines = 0;
  for (std::size_t index = 0; index < run.inputs.InputNames.size(); ++index) {
    outputLines += MergeModule(run, index, output, writing, outputLines, trace);
  }
  if (options.TraceGiven && run.inputs.TracedLine > outputLines) {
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

// The run up to its merge: the temporary-name counter, the banner, the input
// set (on failure the usage text comes before the message), the symbols and
// the summary.
void PrepareRun(Run& run) {
  const Options& options = run.options;
  MakeTempName(run.files, "", 1, HundredthsSinceMidnight());
  Say(options, Banner);
  std::string message;
  if (!BuildInputSet(options, run.files, run.inputs, message)) {
    if (options.CheckWanted) ShowFindings(run);
    ShowUsage(options);
    Fail(options.QuietMode, message);
  }
  std::vector<std::string> seeds = SplitJoined(options.Symbols);
  run.directives.SymbolList = SeedSymbolList(seeds);
  if (options.CheckWanted) StartChecks(run.checks, seeds);
  ShowSummary(run);

  // Writing into a file that is still to be read would destroy it.
  if (OutputIsAnInput(run)) {
    Fail(options.QuietMode, "Output file " + run.inputs.OutputName + " is also an input file.");
  }
}

// The names in messages that stand for the output: its name as typed, or
// any name of the same existing file. Each name is looked at once.
class OutputNames {
 public:
  explicit OutputNames(Run& run)
      : typed_(PlainPath(run.inputs.OutputTypedName)),
        exists_(IdentifyPath(ResolveOutputName(run.files.Listings, run.inputs.OutputName,
                                               run.inputs.OutputTypedName),
                             output_)) {}

  bool Match(const std::string& name) {
    auto known = seen_.find(name);
    if (known != seen_.end()) return known->second;
    FileId id;
    bool match = name == typed_ || (exists_ && IdentifyPath(name, id) && id == output_);
    seen_.emplace(name, match);
    return match;
  }

 private:
  std::string typed_;
  FileId output_;
  bool exists_;
  std::unordered_map<std::string, bool> seen_;
};

// --map: text with every reference to a line of the output rewritten to the
// module line it came from. The merge runs once for all of them.
std::string MappedText(Run& run, const std::string& text) {
  std::vector<LineReference> references = FindLineReferences(text);
  OutputNames outputNames(run);
  std::vector<bool> toOutput(references.size());
  LineTrace trace;
  for (std::size_t k = 0; k < references.size(); ++k) {
    toOutput[k] = references[k].Line != 0 && outputNames.Match(references[k].File);
    if (toOutput[k]) trace.Lines.push_back({references[k].Line});
  }
  auto byLine = [](const TracedLine& a, const TracedLine& b) { return a.OutputLine < b.OutputLine; };
  std::sort(trace.Lines.begin(), trace.Lines.end(), byLine);
  trace.Lines.erase(std::unique(trace.Lines.begin(), trace.Lines.end(),
                                [](const TracedLine& a, const TracedLine& b) {
                                  return a.OutputLine == b.OutputLine;
                                }),
                    trace.Lines.end());
  MergeModules(run, trace);

  std::vector<std::string> paths(run.inputs.InputNames.size());
  std::string mapped;
  mapped.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t k = 0; k < references.size(); ++k) {
    if (!toOutput[k]) continue;
    const LineReference& reference = references[k];
    auto traced = std::lower_bound(trace.Lines.begin(), trace.Lines.end(),
                                   TracedLine{reference.Line}, byLine);
    if (traced == trace.Lines.end() || traced->From == 0) continue;  // no such output line
    std::string& path = paths[traced->Module];
    if (path.empty()) path = DiskPath(run.files.Listings, run.inputs.InputNames[traced->Module]);
    mapped.append(text, copied, reference.Start - copied);
    mapped += WriteReference(reference, path, traced->From);
    copied = reference.Start + reference.Length;
  }
  mapped.append(text, copied, std::string::npos);
  return mapped;
}

// --map reads all of standard input first; whatever stops the run then, the
// text still goes to standard output, as it came.
int MapMessages(Run& run) {
  std::string text = ReadStandardInput();
  std::string mapped;
  try {
    PrepareRun(run);
    mapped = MappedText(run, text);
  } catch (...) {
    WriteStandardOutput(text);
    throw;
  }
  WriteStandardOutput(mapped);
  return 0;
}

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
  int status = options.CheckWanted ? ShowFindings(run) : 0;
  Say(options, "  Done.");
  return status;
}

}  // namespace

// The run's file table closes whatever is still open, as it stands, when the
// run goes out of scope after a failure.
int RunBrindle(const std::vector<std::string>& arguments) {
  Run run;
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
