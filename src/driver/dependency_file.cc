// The dependency file: the rules, the quoting Make needs, and the writing.
#include "driver/dependency_file.h"

#include <unordered_set>

#include "platform/platform.h"

namespace {

// Writing the rules over the output or over a file that was read would
// destroy it; the same file however named: letter case, "./", links.
bool WouldOverwriteAFileUsed(const std::string& path, const InputSet& inputs, FileAccess& files,
                             std::string& message) {
  FileId dependency, output;
  if (!IdentifyPath(path, dependency)) return false;
  if (IdentifyPath(inputs.OutputPath, output) && output == dependency) {
    message = "Dependency file " + inputs.DependencyName + " is also the output file.";
    return true;
  }
  if (!IsAnInput(files, inputs, dependency)) return false;
  message = "Dependency file " + inputs.DependencyName + " is also an input file.";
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

bool WriteDependencyFile(const InputSet& inputs, FileAccess& files, std::string& message) {
  // The listings know the output the run made, however its name is spelt here.
  std::string path =
      ResolveOutputName(files.Listings, inputs.DependencyName, inputs.DependencyTypedName);
  if (WouldOverwriteAFileUsed(path, inputs, files, message)) return false;
  std::vector<std::string> prerequisites;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& name) {
    std::string diskPath = DiskPath(files.Listings, name);
    if (seen.insert(diskPath).second) prerequisites.push_back(diskPath);
  };
  for (const std::string& name : inputs.ListNamesRead) add(name);
  for (const std::string& name : inputs.InputNames) add(name);

  int number = LowestFreeFileNumber(files.Files);
  OpenOutputForWriting(files.Files, files.Listings, number, path, inputs.DependencyTypedName);
  WriteLines(files.Files, number,
             DependencyRules(PlainPath(inputs.OutputTypedName), prerequisites));
  CloseFileNumber(files.Files, number);
  return true;
}
