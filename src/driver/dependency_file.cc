// The dependency file: the rules, the quoting Make needs, and the writing.
#include "driver/dependency_file.h"

#include <unordered_set>

#include "cmdline/command_line.h"
#include "platform/platform.h"

// The same file however named: letter case, "./", links. Before the merge
// the output may not be there yet; the rules would then be found at its name
// once it is made, whatever the letter case.
bool DependencyFileIsUsed(const InputSet& inputs, FileAccess& files, std::string& message) {
  std::string path =
      ResolveOutputName(files.Listings, inputs.DependencyName, inputs.DependencyTypedName);
  FileId dependency, output;
  bool outputThere = IdentifyPath(inputs.OutputPath, output);
  bool dependencyThere = IdentifyPath(path, dependency);
  bool sameFile = outputThere ? dependencyThere && output == dependency
                              : !dependencyThere && UpperCase(path) == UpperCase(inputs.OutputPath);
  if (sameFile) {
    message = "Dependency file " + inputs.DependencyName + " is also the output file.";
    return true;
  }
  if (!dependencyThere || !IsAnInput(files, inputs, dependency)) return false;
  message = "Dependency file " + inputs.DependencyName + " is also an input file.";
  return true;
}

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
  if (DependencyFileIsUsed(inputs, files, message)) return false;
  std::string path =
      ResolveOutputName(files.Listings, inputs.DependencyName, inputs.DependencyTypedName);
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
