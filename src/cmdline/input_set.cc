// The input set: the output check, bare names, list files (nested ones
// expanded in place) and the existence filter.
#include "cmdline/input_set.h"

#include <string_view>

#include "cmdline/command_line.h"
#include "driver/errors.h"
#include "fileio/file_access.h"

std::string OutputName;
std::string OutputTypedName;
std::vector<std::string> InputNames;
int InputCount = 0;
std::vector<FileId> ListFilesRead;
std::vector<std::string> ListNamesRead;
std::string DependencyName;
std::string DependencyTypedName;
std::uint64_t TracedLine = 0;

namespace {

// One list file being read, and where its entries begin in the joined text.
struct ListBeingRead {
  OpenedFile file;
  bool known = false;  // id holds the file's identity
  FileId id;
  std::size_t start = 0;
};

// Opens list file name on top of chain, its entries to begin at start; a list
// that cannot be opened adds nothing. False, with the message recorded and
// the list closed again, when it is already being read further down.
bool OpenList(const std::string& name, std::size_t start, std::vector<ListBeingRead>& chain) {
  ListBeingRead list;
  list.file.requestedName = name;
  list.file.mode = 0;
  list.start = start;
  if (!OpenFile(list.file)) return true;
  list.known = IdentifyName(name, list.id);
  if (list.known) {
    for (const ListBeingRead& outer : chain) {
      if (outer.known && outer.id == list.id) {
        CloseFile(list.file);
        SetError("List file " + name + " includes itself.");
        return false;
      }
    }
    ListFilesRead.push_back(list.id);
  }
  ListNamesRead.push_back(name);
  chain.push_back(list);
  return true;
}

// The one value of a file option (-o, -m), upper-cased and as typed; false,
// with the message for it recorded, when it has no value or a second one.
// An option that may be left out is fine when it is not there at all.
bool ReadFileOption(const std::string& key, bool required, std::string& name,
                    std::string& typedName, const std::string& notSpecified,
                    const std::string& specifiedTwice) {
  bool found = false;
  GetOption(key, name, found);
  if (!found && !required) return true;
  if (name.empty()) {
    SetError(notSpecified);
    return false;
  }
  if (name.find(ListSeparator) != std::string::npos) {
    SetError(specifiedTwice);
    return false;
  }
  GetTypedOption(key, typedName, found);
  return true;
}

// -w: one line number, counted from 1. A number too large for any output
// is kept at the largest value, which no output reaches.
bool ReadTracedLine() {
  std::string digits;
  bool found = false;
  GetOption("W", digits, found);
  if (!found) return true;
  TracedLine = 0;
  const std::uint64_t largest = ~std::uint64_t{0};
  for (char c : digits) {
    if (c < '0' || c > '9') {
      TracedLine = 0;
      break;
    }
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    TracedLine = TracedLine > (largest - digit) / 10 ? largest : TracedLine * 10 + digit;
  }
  if (TracedLine == 0) {
    SetError("Line number expected after -w.");
    return false;
  }
  return true;
}

void CloseList(std::vector<ListBeingRead>& chain) {
  CloseFile(chain.back().file);
  chain.pop_back();
}

}  // namespace

// The chain of open lists is kept here rather than on the call stack, so no
// depth of nesting can overflow it; each list stays open until its last
// line has been read, nested reads included.
bool ReadListFile(const std::string& name, std::string& entries) {
  entries.clear();
  std::vector<ListBeingRead> chain;
  if (!OpenList(name, 0, chain)) return false;
  std::string_view text;
  while (!chain.empty()) {
    if (!ReadLine(chain.back().file.fileNumber, text)) {
      CloseList(chain);
      continue;
    }
    std::string line = UpperCase(std::string(text));
    if (line.empty() || line[0] == ';') continue;
    if (entries.size() > chain.back().start) entries += ListSeparator;
    if (line.compare(0, 2, "-L") != 0) {
      entries += line;
    } else if (!OpenList(line.substr(2), entries.size(), chain)) {
      while (!chain.empty()) CloseList(chain);
      return false;
    }
  }
  return true;
}

bool BuildInputSet() {
  if (!ReadFileOption("O", true, OutputName, OutputTypedName, "Output file not specified.",
                      "Output file specified more than once.") ||
      !ReadFileOption("M", false, DependencyName, DependencyTypedName,
                      "Dependency file not specified.",
                      "Dependency file specified more than once.") ||
      !ReadTracedLine()) {
    return false;
  }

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

bool IsAnInput(const FileId& id) {
  FileId input;
  for (const std::string& name : InputNames) {
    if (IdentifyName(name, input) && input == id) return true;
  }
  for (const FileId& list : ListFilesRead) {
    if (list == id) return true;
  }
  return false;
}

void ResetInputSet() {
  OutputName.clear();
  OutputTypedName.clear();
  InputNames.clear();
  InputCount = 0;
  ListFilesRead.clear();
  ListNamesRead.clear();
  DependencyName.clear();
  DependencyTypedName.clear();
  TracedLine = 0;
}
