// --check: showing the findings of a run.
#include <string>
#include <unordered_set>
#include <vector>

#include "cmdline/command_line.h"
#include "directives/directive_checks.h"
#include "driver/run.h"
#include "platform/platform.h"

namespace {

// Where a finding stands, as editors and build logs read it: "FILE:LINE: ".
std::string PlaceText(const std::string& path, std::uint64_t line) {
  return path + ":" + std::to_string(line) + ": ";
}

// For a name that does not exist, the file of its directory one edit away
// (a character added, left out or replaced, or two neighbours swapped),
// letter case ignored; the first in byte order; empty when there is none. A
// name with control characters is never suggested: it would break the
// finding's line, and nobody types it.
std::string NearestFile(DirectoryListings& listings, const std::string& name) {
  std::string directory;
  std::vector<std::string> files = FilesBeside(listings, name, directory);
  std::string path = PlainPath(name);
  std::string base = UpperCase(path.substr(path.find_last_of('/') + 1));
  auto typeable = [](const std::string& candidate) {
    for (char c : candidate) {
      if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') return false;
    }
    return true;
  };
  for (const std::string& file : files) {
    if (NearDistance(base, UpperCase(file)) == 1 && typeable(file)) return directory + file;
  }
  return "";
}

// "3 warnings and 1 error", "1 warning", "2 errors", as compilers count.
std::string CountText(std::size_t warnings, std::size_t errors) {
  auto count = [](std::size_t number, const char* what) {
    return std::to_string(number) + " " + what + (number == 1 ? "" : "s");
  };
  if (errors == 0) return count(warnings, "warning");
  if (warnings == 0) return count(errors, "error");
  return count(warnings, "warning") + " and " + count(errors, "error");
}

}  // namespace

// Findings are the point of the run, so they are printed in quiet mode too.
// They are lines for editors and other programs to read, so each ends with LF
// alone, and so does the count after them.
int ShowFindings(Run& run) {
  FinishChecks(run.checks);
  // Gathered and printed at once: a run may find tens of thousands.
  std::unordered_set<std::string> shown;
  std::string lines;
  std::size_t warnings = 0, errors = 0;
  auto show = [&](const std::string& line, bool error) {
    if (!shown.insert(line).second) return;
    lines += line + "\n";
    ++(error ? errors : warnings);
  };
  for (const auto& [option, name] : run.options.DetachedLists) {
    show("brindle: warning: " + option + " has nothing attached, so " + name +
             " is read as a module: write " + option + name + " to read it as a list file",
         false);
  }
  for (const MissingName& missing : run.inputs.MissingNames) {
    const NamePlace& place = missing.Place;
    std::string where = place.ListName.empty()
                            ? "brindle: "
                            : PlaceText(DiskPath(run.files.Listings, place.ListName), place.Line);
    std::string nearest = NearestFile(run.files.Listings, missing.Name);
    show(where + "warning: " + (missing.IsList ? "list file " : "") + missing.Name +
             " does not exist: the build passes over it" +
             (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
         false);
  }
  std::vector<std::string> paths(run.inputs.InputNames.size());
  for (const Finding& finding : run.checks.Findings) {
    std::string& path = paths[finding.Place.Module];
    if (path.empty())
      path = DiskPath(run.files.Listings, run.inputs.InputNames[finding.Place.Module]);
    show(PlaceText(path, finding.Place.Line) + (finding.Error ? "error: " : "warning: ") +
             finding.Text,
         finding.Error);
  }
  if (shown.empty()) return 0;
  PrintErrorLines(lines + CountText(warnings, errors) + "\n");
  return 1;
}
