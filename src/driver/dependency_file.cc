// The dependency file: the rules, the quoting Make needs, and the writing.
#include "driver/dependency_file.h"

#include <unordered_set>

#include "cmdline/input_set.h"
#include "driver/errors.h"
#include "platform/platform.h"

namespace {

// Writing the rules over the output or over a file that was read would
// destroy it; the same file however named: letter case, "./", links.
bool WouldOverwriteAFileUsed(const std::string& path) {
  FileId dependency, output;
  if (!IdentifyPath(path, dependency)) return false;
  if (IdentifyPath(ResolveOutputName(OutputName, OutputTypedName), output) &&
      output == dependency) {
    SetError("Dependency file " + DependencyName + " is also the output file.");
    return true;
  }
  if (!IsAnInput(dependency)) return false;
  SetError("Dependency file " + DependencyName + " is also an input file.");
  return true;
}

}  // namespace

std::string MakeQuoted(const std::string& name) {
  std::string quoted;
  for (char c : name) {
    if (c == ' ' || c == '#') quoted += '\\';
    if (c == '$') quoted += '$';
    quoted += c;
  }
  return quoted;
}

std::string DependencyRules(const std::string& target,
                            const std::vector<std::string>& prerequisites) {
  std::string rules = MakeQuoted(target) + ":";
  for (const std::string& name : prerequisites) rules += " " + MakeQuoted(name);
  rules += "\n";
  for (const std::string& name : prerequisites) rules += MakeQuoted(name) + ":\n";
  return rules;
}

bool WriteDependencyFile() {
  // The output may have been created since the directories were listed, and
  // must be found however its name is spelt here.
  ForgetDirectories();
  if (WouldOverwriteAFileUsed(ResolveOutputName(DependencyName, DependencyTypedName)))
    return false;
  std::vector<std::string> prerequisites;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& name) {
    std::string path = DiskPath(name);
    if (seen.insert(path).second) prerequisites.push_back(path);
  };
  for (const std::string& name : ListNamesRead) add(name);
  for (const std::string& name : InputNames) add(name);

  int number = LowestFreeFileNumber();
  OpenOutputForWriting(number, DependencyName, DependencyTypedName);
  WriteLines(number, DependencyRules(PlainPath(OutputTypedName), prerequisites));
  CloseFileNumber(number);
  return true;
}
