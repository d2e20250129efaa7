// The main sequence of a run, from the command line to "  Done.".
#include "driver/driver.h"

#include <cstdint>
#include <new>

#include "cmdline/command_line.h"
#include "cmdline/input_set.h"
#include "directives/symbol_list.h"
#include "driver/dependency_file.h"
#include "driver/errors.h"
#include "driver/process_module.h"
#include "fileio/file_access.h"
#include "platform/platform.h"

bool QuietMode = false;
bool NoDirectives = false;
bool CommentMode = false;
bool SmallMode = false;
bool VerboseMode = false;

namespace {

const char* const Banner = "Brindle v1.4 -- Multiple Module Support for A68K : by Drommel";

const char* const UsageText[] = {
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

// A flag is set by its short key or its long key.
bool FlagGiven(const std::string& shortKey, const std::string& longKey) {
  return OptionGiven(shortKey) || OptionGiven(longKey);
}

// --help and --version answer whatever else the command line holds.
bool AnsweredHelpOrVersion() {
  if (OptionGiven("-HELP")) {
    PrintLine(Banner);
    for (const char* line : UsageText) PrintLine(line);
    return true;
  }
  if (OptionGiven("-VERSION")) {
    PrintLine(Banner);
    return true;
  }
  return false;
}

void Say(const std::string& line) {
  if (!QuietMode) PrintLine(line);
}

void ShowSummary() {
  Say("  Processing " + std::to_string(InputCount) + " input file(s).");
  Say("  Outputting to " + OutputName + ".");
  if (NoDirectives) Say("  Directives will be ignored.");
  if (SmallMode) {
    Say("  Outputting smallest possible module.");
  } else if (CommentMode) {
    Say("  Removal of lines by commenting.");
  }
}

// The output is an existing file that is also read as a module or a list.
bool OutputIsAnInput() {
  FileId output;
  return IdentifyPath(ResolveOutputName(OutputName, OutputTypedName), output) &&
         IsAnInput(output);
}

// Merges one module into the output, whose line count before it is given;
// prints where the traced line came from, and with -v the module's counts.
// The number of lines it wrote, counted in full only with -v or -w.
std::uint64_t MergeModule(const std::string& name, const OpenedFile& output,
                          std::uint64_t linesBefore) {
  ModuleLines lines;
  lines.write = TracedLine == 0;
  lines.countRuns = VerboseMode || TracedLine != 0;
  lines.traced = TracedLine > linesBefore ? TracedLine - linesBefore : 0;
  bool finished = ProcessModule(name, output, lines);
  if (lines.tracedFrom != 0) {
    PrintLine("  Output line " + std::to_string(TracedLine) + " comes from " + name + ", line " +
              std::to_string(lines.tracedFrom) + ".");
  }
  if (!finished) {
    if (VerboseMode) FailAt("  in " + name + ", line " + std::to_string(lines.read) + ".");
    Fail();
  }
  if (VerboseMode) {
    Say("  " + name + ": " + std::to_string(lines.read) + " lines read, " +
        std::to_string(lines.written) + " written.");
  }
  return lines.written;
}

void MainSequence(const std::vector<std::string>& arguments) {
  // Flags that rule the console come first, then the temporary-name counter.
  ReadCommandLine(arguments);
  if (AnsweredHelpOrVersion()) return;
  QuietMode = FlagGiven("Q", "-QUIET");
  MakeTempName("", 1, HundredthsSinceMidnight());
  Say(Banner);

  // Input set; on failure the usage text comes before the message.
  if (!BuildInputSet()) {
    ShowUsage();
    Fail();
  }
  NoDirectives = FlagGiven("N", "-NODIR");
  CommentMode = FlagGiven("C", "-COMMENT");
  SmallMode = FlagGiven("S", "-SMALL");
  VerboseMode = OptionGiven("V");
  std::string symbols;
  bool found = false;
  GetOption("D", symbols, found);
  SeedSymbolList(symbols);
  ShowSummary();

  // Writing into a file that is still to be read would destroy it.
  if (OutputIsAnInput()) {
    SetError("Output file " + OutputName + " is also an input file.");
    Fail();
  }

  // The modules one after another; tracing a line (-w) writes no output.
  bool writing = TracedLine == 0;
  OpenedFile output;
  output.requestedName = OutputName;
  output.typedName = OutputTypedName;
  output.mode = 1;
  if (writing && !OpenFile(output)) Fail();
  std::uint64_t outputLines = 0;
  for (const std::string& moduleName : InputNames) {
    outputLines += MergeModule(moduleName, output, outputLines);
  }
  if (TracedLine > outputLines) {
    SetError("Output has only " + std::to_string(outputLines) + " lines.");
    Fail();
  }

  // Closing copies a temporary output to its name; the rules follow it.
  if (writing) {
    CloseFile(output);
    if (!DependencyName.empty() && !WriteDependencyFile()) Fail();
  }
  Say("  Done.");
}

}  // namespace

void ShowUsage() {
  if (QuietMode) return;
  for (const char* line : UsageText) PrintErrorLine(line);
}

void ResetProgramState() {
  CloseAllFiles();
  ForgetDirectories();
  CommandText.clear();
  TypedCommandText.clear();
  QuietMode = NoDirectives = CommentMode = SmallMode = VerboseMode = false;
  ResetInputSet();
  ResetSymbolList();
  ResetErrors();
  TempCounter = 0;
}

int RunBrindle(const std::vector<std::string>& arguments) {
  ResetProgramState();
  try {
    MainSequence(arguments);
    return 0;
  } catch (const RunEnded& end) {
    CloseAllFiles();
    return end.exitStatus;
  } catch (const std::bad_alloc&) {
    CloseAllFiles();
    PrintErrorLine("");
    PrintErrorLine("Out of memory.");
    return 1;
  }
}
