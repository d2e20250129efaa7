// The input set: the output check, bare names, list files (nested ones
// expanded in place) and the existence filter.
#include "cmdline/input_set.h"

#include <algorithm>

#include "cmdline/command_line.h"
#include "driver/errors.h"
#include "fileio/file_access.h"

std::string OutputName;
std::string OutputTypedName;
std::vector<std::string> InputNames;
int InputCount = 0;
std::vector<FileId> ListFilesRead;

namespace {

// The list files being read, outermost first; one of them met again is a loop.
std::vector<FileId> ListChain;

bool IsInChain(const FileId& id) {
  return std::find(ListChain.begin(), ListChain.end(), id) != ListChain.end();
}

// Reads the lines of an open list file into entries; false when a nested list
// includes itself.
bool ReadListLines(const OpenedFile& list, std::string& entries) {
  std::string_view text;
  while (ReadLine(list.fileNumber, text)) {
    std::string line = UpperCase(std::string(text));
    if (line.empty() || line[0] == ';') continue;
    if (!entries.empty()) entries += ListSeparator;
    if (line.compare(0, 2, "-L") != 0) {
      entries += line;
      continue;
    }
    std::string nested;
    if (!ReadListFile(line.substr(2), nested)) return false;
    entries += nested;
  }
  return true;
}

}  // namespace

bool ReadListFile(const std::string& name, std::string& entries) {
  entries.clear();
  OpenedFile list;
  list.requestedName = name;
  list.mode = 0;
  if (!OpenFile(list)) return true;
  FileId id;
  bool known = IdentifyName(name, id);
  if (known && IsInChain(id)) {
    CloseFile(list);
    SetError("List file " + name + " includes itself.");
    return false;
  }
  if (known) {
    ListChain.push_back(id);
    ListFilesRead.push_back(id);
  }
  bool ok = ReadListLines(list, entries);
  if (known) ListChain.pop_back();
  CloseFile(list);
  return ok;
}

bool BuildInputSet() {
  bool found = false;
  GetOption("O", OutputName, found);
  if (!found || OutputName.empty()) {
    SetError("Output file not specified.");
    return false;
  }
  if (OutputName.find(ListSeparator) != std::string::npos) {
    SetError("Output file specified more than once.");
    return false;
  }
  GetTypedOption("O", OutputTypedName, found);

  std::string names, listNames;
  bool foundNames = false, foundLists = false;
  GetOption("", names, foundNames);
  GetOption("L", listNames, foundLists);
  if (!foundNames && !foundLists) {
    SetError("Unable to find at least one file.");
    return false;
  }
  for (const std::string& listName : SplitList(listNames)) {
    std::string entries;
    if (!ReadListFile(listName, entries)) return false;
    if (!names.empty()) names += ListSeparator;
    names += entries;
  }
  std::vector<std::string> gathered = SplitList(names);
  if (gathered.empty()) {
    SetError("Unable to find at least one file.");
    return false;
  }
  // Names that do not exist are dropped without a word.
  std::string existing;
  for (const std::string& name : gathered) {
    if (FileExists(name)) AppendEntry(existing, name);
  }
  InputNames = SplitList(existing);
  InputCount = static_cast<int>(InputNames.size());
  if (InputCount == 0) {
    SetError("Unable to find at least one file.");
    return false;
  }
  return true;
}

void ResetInputSet() {
  OutputName.clear();
  OutputTypedName.clear();
  InputNames.clear();
  InputCount = 0;
  ListFilesRead.clear();
  ListChain.clear();
}
