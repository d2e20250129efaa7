// --map: assembler messages about the output turned into messages about the
// modules, with one merge for all of them.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdline/shown_name.h"
#include "directives/directive_checks.h"
#include "driver/errors.h"
#include "driver/message_map.h"
#include "driver/run.h"
#include "files/names.h"
#include "lines/lines.h"
#include "os/console.h"
#include "os/os.h"

namespace {

std::string WithoutQuotes(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  return name;
}

// The names in messages that stand for the output: its name as typed, or
// any name of the same existing file, found as a name on the command line is
// ("\" and "/" alike, "." and "..", letter case ignored; on Windows a drive
// letter and a "\\?\" in front), since assemblers print names the way they
// were given. Each name is looked at once.
class OutputNames {
 public:
  explicit OutputNames(Run& run)
      : listings_(run.files.Listings),
        typed_(PlainPath(run.inputs.OutputTypedName)),
        asTyped_(WithoutQuotes(run.inputs.OutputTypedName)),
        exists_(IdentifyPath(run.inputs.OutputPath, output_)) {}

  bool Match(const std::string& name) {
    auto known = seen_.find(name);
    if (known != seen_.end()) return known->second;
    FileId id;
    bool match = name == typed_ || name == asTyped_ ||
                 (exists_ && IdentifyName(listings_, name, id) && id == output_);
    seen_.emplace(name, match);
    return match;
  }

 private:
  DirectoryListings& listings_;
  std::string typed_;    // "\" read as "/"
  std::string asTyped_;  // "\" kept
  FileId output_;
  bool exists_;
  std::unordered_map<std::string, bool> seen_;
};

bool ByOutputLine(const TracedLine& a, const TracedLine& b) { return a.OutputLine < b.OutputLine; }

// The output lines that the references marked in toOutput name, each once,
// in ascending order.
LineTrace TraceOf(const std::vector<LineReference>& references, const std::vector<bool>& toOutput) {
  LineTrace trace;
  for (std::size_t k = 0; k < references.size(); ++k)
    if (toOutput[k]) trace.Lines.push_back({references[k].Line});
  std::sort(trace.Lines.begin(), trace.Lines.end(), ByOutputLine);
  auto sameLine = [](const TracedLine& a, const TracedLine& b) {
    return a.OutputLine == b.OutputLine;
  };
  trace.Lines.erase(std::unique(trace.Lines.begin(), trace.Lines.end(), sameLine),
                    trace.Lines.end());
  return trace;
}

// text with each reference marked in toOutput written anew for the module
// line its output line came from; a line the output does not have stays.
std::string Rewritten(Run& run, const std::string& text,
                      const std::vector<LineReference>& references,
                      const std::vector<bool>& toOutput, const LineTrace& trace) {
  std::vector<std::string> paths(run.inputs.InputNames.size());
  std::string mapped;
  mapped.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t k = 0; k < references.size(); ++k) {
    if (!toOutput[k]) continue;
    const LineReference& reference = references[k];
    auto traced = std::lower_bound(trace.Lines.begin(), trace.Lines.end(),
                                   TracedLine{reference.Line}, ByOutputLine);
    if (traced == trace.Lines.end() || traced->From == 0) continue;
    std::string& path = paths[traced->Module];
    if (path.empty()) path = DiskPath(run.files.Listings, run.inputs.InputNames[traced->Module]);
    mapped.append(text, copied, reference.Start - copied);
    mapped += WriteReference(reference, path, traced->From);
    copied = reference.Start + reference.Length;
  }
  mapped.append(text, copied, std::string::npos);
  return mapped;
}

// One side of the first line that differs: its text, or that there is none.
std::string SideText(bool has, const std::string& text) {
  return has ? QuotedText(text) : "no more lines";
}

// The output on disk is not this merge, so its line numbers are not the
// merge's: the run ends, leaving every reference as it stands. The line that
// differs is shown as the other findings are, with LF alone, in quiet mode too.
[[noreturn]] void ShowMergeDiffers(Run& run, const Difference& difference) {
  // The same text on both sides leaves the line ends: a build ends every
  // line with CR LF.
  bool onlyLineEnds =
      difference.InFile && difference.Written && difference.FileText == difference.WrittenText;
  std::string shown =
      "the file has " + SideText(difference.InFile, difference.FileText) +
      (onlyLineEnds ? " with a line end other than CR LF"
                    : " where they give " + SideText(difference.Written, difference.WrittenText));
  PrintErrorLines(ShownName(DiskPath(run.files.Listings, run.inputs.OutputTypedName)) + ":" +
                  std::to_string(difference.Line) +
                  ": error: the options differ from the build's, or a module has changed since: " +
                  shown + "; nothing is mapped\n");
  throw RunEnded{1};
}

// --map: text with every reference to a line of the output rewritten to the
// module line it came from. The merge runs once for all of them.
std::string MappedText(Run& run, const std::string& text) {
  std::vector<LineReference> references = FindLineReferences(text);
  OutputNames outputNames(run);
  std::vector<bool> toOutput(references.size());
  for (std::size_t k = 0; k < references.size(); ++k)
    toOutput[k] = references[k].Line != 0 && outputNames.Match(references[k].File);
  LineTrace trace = TraceOf(references, toOutput);
  Difference difference = MergeModules(run, trace);
  if (difference.Found) ShowMergeDiffers(run, difference);
  return Rewritten(run, text, references, toOutput, trace);
}

}  // namespace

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
