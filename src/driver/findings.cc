// --check: showing the findings of a run.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/shown_name.h"
#include "directives/directive_checks.h"
#include "driver/run.h"
#include "files/names.h"
#include "os/console.h"

namespace {

// Where a finding stands, as editors and build logs read it: "FILE:LINE: ".
std::string PlaceText(const std::string& path, std::uint64_t line) {
  return ShownName(path) + ":" + std::to_string(line) + ": ";
}

// For a name that does not exist, the file of its directory one edit away
// (a character added, left out or replaced, or two neighbours swapped),
// letter case ignored; the first in byte order; empty when there is none. A
// file is suggested only when its name, written as suggested, would find it:
// none with control characters (nobody types them), a blank or a double
// quote (the build cuts at the one and removes the other), and none that an
// upper-cased name finds another file for.
std::string NearestFile(DirectoryListings& listings, const std::string& name) {
  std::string directory;
  std::vector<std::string> files = FilesBeside(listings, name, directory);
  std::string path = PlainPath(name);
  std::string base = UpperCase(path.substr(path.find_last_of('/') + 1));
  auto typeable = [](const std::string& candidate) {
    for (char c : candidate) {
      if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f' || c == '"' || c == ListSeparator)
        return false;
    }
    return true;
  };
  for (const std::string& file : files) {
    if (NearDistance(base, UpperCase(file)) != 1 || !typeable(file)) continue;
    if (ResolveName(listings, UpperCase(directory + file)) == directory + file)
      return directory + file;
  }
  return "";
}

// A double quote with no partner in a name: the build takes the blanks after
// it as part of the name.
bool UnpairedQuote(const std::string& name) {
  return std::count(name.begin(), name.end(), '"') % 2 != 0;
}

// A name quoted whole ("MY FILE.S") is written as the build means it to be.
bool QuotedWhole(const std::string& name) {
  return name.size() >= 2 && name.front() == '"' && name.back() == '"' &&
         std::count(name.begin(), name.end(), '"') == 2;
}

// What the build does with a name it passes over, and why.
std::string PassedOverText(DirectoryListings& listings, const MissingName& missing) {
  const std::string& name = missing.Name;
  std::string text = (missing.IsList ? "list file " : "") + ShownName(name);
  switch (KindOfName(listings, name)) {
    case NameKind::Directory:
      text += " is a directory";
      break;
    case NameKind::Other:
      text += " is no regular file";
      break;
    default:
      text += " does not exist";
  }
  text += ": the build passes over it";
  if (UnpairedQuote(name) && name.find(' ', name.find('"')) != std::string::npos)
    text += "; a double quote with no partner joins the names after it into this one";
  if (name.find('"') != std::string::npos && !QuotedWhole(name)) {
    std::string plain = name;
    plain.erase(std::remove(plain.begin(), plain.end(), '"'), plain.end());
    text += "; it looks for " + ShownName(plain) + ", since every double quote is removed";
  }
  std::string nearest = NearestFile(listings, name);
  if (!nearest.empty()) text += "; did you mean " + ShownName(nearest) + "?";
  return text;
}

// An option a build passes over, with the long option it may stand for.
std::string IgnoredOptionText(const std::string& token) {
  std::string nearest = NearestLongOption(token);
  return ShownName(token) + " is no option: the build passes over it" +
         (nearest.empty() ? "" : "; did you mean " + nearest + "?");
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
  const Options& options = run.options;
  for (const std::string& token : options.IgnoredOptions)
    show("brindle: warning: " + IgnoredOptionText(token), false);
  for (const auto& [option, name] : options.DetachedLists) {
    show("brindle: warning: " + ShownName(option) + " has nothing attached, so " + ShownName(name) +
             " is read as a module: write " + ShownName(option + name) +
             " to read it as a list file",
         false);
  }
  for (const auto& [option, name] : options.DetachedSymbols) {
    show("brindle: warning: " + ShownName(option) + " has nothing attached, so " + ShownName(name) +
             " is read as a module: write " + ShownName(option + name) + " to define " +
             ShownName(name),
         false);
  }
  for (const MissingName& missing : run.inputs.MissingNames) {
    const NamePlace& place = missing.Place;
    std::string where = place.ListName.empty()
                            ? "brindle: "
                            : PlaceText(DiskPath(run.files.Listings, place.ListName), place.Line);
    show(where + "warning: " + PassedOverText(run.files.Listings, missing), false);
  }
  for (const std::string& name : run.inputs.InputNames) {
    if (!UnpairedQuote(name)) continue;
    show("brindle: warning: " + ShownName(name) +
             " has a double quote with no partner: the build removes it and reads " +
             ShownName(DiskPath(run.files.Listings, name)),
         false);
  }
  for (const std::string& error : run.CommandLineErrors)
    show("brindle: error: " + ShownName(error), true);
  std::vector<std::string> paths(run.inputs.InputNames.size());
  for (const Finding& finding : run.checks.Findings) {
    std::string& path = paths[finding.Place.Module];
    if (path.empty())
      path = DiskPath(run.files.Listings, run.inputs.InputNames[finding.Place.Module]);
    std::string text = finding.Text;
    if (!finding.TextAfter.empty()) {
      std::string& mentioned = paths[finding.Mentioned.Module];
      if (mentioned.empty())
        mentioned = DiskPath(run.files.Listings, run.inputs.InputNames[finding.Mentioned.Module]);
      text +=
          ShownName(mentioned) + ":" + std::to_string(finding.Mentioned.Line) + finding.TextAfter;
    }
    show(PlaceText(path, finding.Place.Line) + (finding.Error ? "error: " : "warning: ") + text,
         finding.Error);
  }
  if (shown.empty()) return 0;
  PrintErrorLines(lines + CountText(warnings, errors) + "\n");
  return 1;
}
