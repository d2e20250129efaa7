// The main sequence of a run, from the command line to "  Done.".
#include "driver/driver.h"

#include <new>

#include "cmdline/command_line.h"
#include "cmdline/input_set.h"
#include "directives/symbol_list.h"
#include "driver/errors.h"
#include "driver/process_module.h"
#include "fileio/file_access.h"
#include "platform/platform.h"

bool QuietMode = false;
bool NoDirectives = false;
bool CommentMode = false;
bool SmallMode = false;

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
  std::string values;
  bool shortFound = false, longFound = false;
  GetOption(shortKey, values, shortFound);
  GetOption(longKey, values, longFound);
  return shortFound || longFound;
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
  FileId output, input;
  if (!IdentifyPath(ResolveOutputName(OutputName, OutputTypedName), output)) return false;
  for (const std::string& name : InputNames) {
    if (IdentifyName(name, input) && input == output) return true;
  }
  for (const FileId& list : ListFilesRead) {
    if (list == output) return true;
  }
  return false;
}

void MainSequence(const std::vector<std::string>& arguments) {
  // Flags that rule the console come first, then the temporary-name counter.
  ReadCommandLine(arguments);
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

  OpenedFile output;
  output.requestedName = OutputName;
  output.typedName = OutputTypedName;
  output.mode = 1;
  if (!OpenFile(output)) Fail();
  for (const std::string& moduleName : InputNames) {
    if (!ProcessModule(moduleName, output)) Fail();
  }
  CloseFile(output);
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
  QuietMode = NoDirectives = CommentMode = SmallMode = false;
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
