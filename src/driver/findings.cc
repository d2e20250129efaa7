// --check: showing the findings of a run.
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"

namespace {

// Where a finding stands, as editors and build logs read it: "FILE:LINE: ".
std::string PlaceText(const std::string& path, std::uint64_t line) {
  return path + ":" + std::to_string(line) + ": ";
}

}  // namespace

// Findings are the point of the run, so they are printed in quiet mode too.
int ShowFindings(Run& run) {
  FinishChecks(run.checks);
  // Gathered and printed at once: a run may find tens of thousands.
  std::unordered_set<std::string> shown;
  std::string lines;
  auto show = [&shown, &lines](const std::string& line) {
    if (shown.insert(line).second) lines += line + "\r\n";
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
    if (path.empty())
      path = DiskPath(run.files.Listings, run.inputs.InputNames[finding.Place.Module]);
    show(PlaceText(path, finding.Place.Line) + (finding.Error ? "error: " : "warning: ") +
         finding.Text);
  }
  PrintErrorLines(lines);
  return shown.empty() ? 0 : 1;
}
