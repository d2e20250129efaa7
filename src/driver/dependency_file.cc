// The dependency file: the rules, the quoting Make needs, and the writing.
#include "driver/dependency_file.h"

#include <unordered_set>

#include "files/names.h"
#include "lines/lines.h"
#include "os/os.h"

namespace {

// Two resolved paths of which neither names a file yet name the same one:
// the same directory, and the same last component, letter case ignored as a
// name is looked up.
bool SameNewFile(const std::string& a, const std::string& b) {
  FileId directoryA, directoryB;
  std::string inA = DirectoryOf(a), inB = DirectoryOf(b);
  // A bare file name has an empty directory part, which stands for the current directory and is
  // identified as ".". If either directory can't be identified, the paths count as different.
  if (!IdentifyPath(inA.empty() ? "." : inA, directoryA) ||
      !IdentifyPath(inB.empty() ? "." : inB, directoryB) || !(directoryA == directoryB))
    return false;
  // The directory text is the front of its path, so its length is where the last component begins.
  return CaseBlindEqual()(a.substr(inA.size()), b.substr(inB.size()));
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

bool DependencyFileIsFree(const InputSet& inputs, FileAccess& files, std::string& message) {
  FileId dependency, output;
  bool exists = IdentifyPath(inputs.DependencyPath, dependency);
  bool outputExists = IdentifyPath(inputs.OutputPath, output);
  // An existing dependency file is compared by identity, which sees through different spellings.
  // If just one of the two exists, they can't be the same file; if neither does, only their names
  // can tell.
  bool isOutput = exists ? outputExists && output == dependency
                         : !outputExists && SameNewFile(inputs.DependencyPath, inputs.OutputPath);
  if (isOutput) {
    message = "Dependency file " + inputs.DependencyName + " is also the output file.";
    return false;
  }
  // A path that identifies no file can't be one of the inputs, so the lookup is needed only for an
  // existing one.
  if (!exists || !IsAnInput(files, inputs, dependency)) return true;
  message = "Dependency file " + inputs.DependencyName + " is also an input file.";
  return false;
}

void WriteDependencyFile(const InputSet& inputs, FileAccess& files, const OpenedFile& rules) {
  std::vector<std::string> prerequisites;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& name) {
    std::string diskPath = DiskPathFromHere(files.Listings, name);
    // insert reports true only for a path not seen before. The set filters repeats while the
    // vector keeps the order, so a module merged twice is named once.
    if (seen.insert(diskPath).second) prerequisites.push_back(diskPath);
  };
  // List files go in ahead of the modules.
  for (const std::string& name : inputs.ListNamesRead) add(name);
  for (const std::string& name : inputs.InputNames) add(name);
  rules.writer->WriteLines(DependencyRules(PlainPath(inputs.OutputTypedName), prerequisites));
}
