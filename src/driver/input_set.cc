// The input set: the output check, bare names, list files (nested ones
// expanded in place) and the existence filter.
#include "driver/input_set.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "cmdline/shown_name.h"

namespace {

// One list file being read, and where its entries begin.
struct ListBeingRead {
  OpenedFile file;
  bool known = false;  // id holds the file's identity
  FileId id;
  std::size_t first = 0;   // the index its first entry takes
  std::uint64_t line = 0;  // the line read last
};

// Where the next name read from chain stands: the top list's current line.
NamePlace PlaceIn(const std::vector<ListBeingRead>& chain) {
  if (chain.empty()) return {};
  return {chain.back().file.requestedName, chain.back().line};
}

// A nested list, its first entry due at first, that gave no entry leaves an
// empty one in its place when the list naming it has given some.
void MarkEmptyList(std::vector<std::string>& entries, std::size_t first,
                   const std::vector<ListBeingRead>& chain) {
  if (entries.size() == first && !chain.empty() && entries.size() > chain.back().first)
    entries.emplace_back();
}

// Opens list file name on top of chain, its entries to follow entries; a
// list that cannot be opened adds nothing. False, with the message and the
// list closed again, when it is already being read further down.
bool OpenList(FileAccess& files, const std::string& name, std::vector<std::string>& entries,
              std::vector<ListBeingRead>& chain, InputSet& inputs, std::vector<EntryStart>* starts,
              std::string& message) {
  ListBeingRead list;
  list.file.requestedName = name;
  list.file.mode = OpenMode::Read;
  list.first = entries.size();
  std::string missing;  // a list that is not there is no failure
  if (!OpenFile(files, list.file, missing)) {
    if (starts != nullptr) starts->push_back({list.first, PlaceIn(chain), name});
    MarkEmptyList(entries, list.first, chain);
    return true;
  }
  list.known = IdentifyName(files.Listings, name, list.id);
  if (list.known) {
    for (const ListBeingRead& outer : chain) {
      if (outer.known && outer.id == list.id) {
        CloseFile(files, list.file);
        message = "List file " + name + " includes itself.";
        return false;
      }
    }
    inputs.ListFilesRead.push_back(list.id);
  }
  inputs.ListNamesRead.push_back(name);
  chain.push_back(std::move(list));
  return true;
}

void CloseList(FileAccess& files, std::vector<ListBeingRead>& chain,
               std::vector<std::string>& entries) {
  CloseFile(files, chain.back().file);
  std::size_t first = chain.back().first;
  chain.pop_back();
  MarkEmptyList(entries, first, chain);
}

// The one value of a file option (-o, -m); false, with the message for it,
// when it has no value or more than one. An option that may be left out is
// fine when it is not there at all.
bool CheckFileOption(const OptionValues& option, bool required, std::string& name,
                     std::string& typedName, const std::string& notSpecified,
                     const std::string& specifiedTwice, std::string& message) {
  if (!option.Given && !required) return true;
  if (option.Values.empty()) {
    message = notSpecified;
    return false;
  }
  if (option.Values.size() > 1) {
    message = specifiedTwice;
    return false;
  }
  name = option.Values.front();
  typedName = option.TypedValues.front();
  return true;
}

// -o, then -m, then -w, then the runs that write nothing: each fault goes
// to errors in that order, the first being the one a build shows.
bool CheckOptions(const Options& options, InputSet& inputs, std::vector<std::string>& errors) {
  std::string message;
  if (!CheckFileOption(options.Output, true, inputs.OutputName, inputs.OutputTypedName,
                       "Output file not specified.", "Output file specified more than once.",
                       message)) {
    errors.push_back(message);
  }
  if (!CheckFileOption(options.Dependency, false, inputs.DependencyName, inputs.DependencyTypedName,
                       "Dependency file not specified.",
                       "Dependency file specified more than once.", message)) {
    errors.push_back(message);
  }
  if (options.TraceGiven && options.TracedLine == 0)
    errors.push_back("Line number expected after -w.");
  inputs.TracedLine = options.TracedLine;
  if (options.CheckWanted + options.MapWanted + options.TraceGiven > 1)
    errors.push_back("Only one of --check, --map and -w may be given.");
  return errors.empty();
}

// The bare names, then the entries of each list file in the order of the
// -l options, each list in place of its name as a nested list stands; false,
// with the message, when a list includes itself.
bool GatherNames(const Options& options, FileAccess& files, InputSet& inputs,
                 std::vector<std::string>& names, std::vector<EntryStart>& starts,
                 std::string& message) {
  names = options.Names;
  for (const EntryToken& listName : SplitEntries(options.ListNames)) {
    std::vector<std::string> entries;
    std::vector<EntryStart> listStarts;
    if (!ReadListFile(files, listName.Text, inputs, entries, message, &listStarts)) return false;
    for (EntryStart& start : listStarts) {
      start.Entry += names.size();
      starts.push_back(std::move(start));
    }
    if (entries.empty()) AppendEntry(names, "");
    names.insert(names.end(), std::make_move_iterator(entries.begin()),
                 std::make_move_iterator(entries.end()));
  }
  return true;
}

// The names of gathered and the lists that are not there, in the order they
// were given, with where each was given.
std::vector<MissingName> MissingInOrder(const std::vector<EntryToken>& gathered,
                                        const std::vector<bool>& exists,
                                        const std::vector<EntryStart>& starts) {
  std::vector<MissingName> missing;
  std::size_t next = 0;  // the first entry of starts not passed yet
  NamePlace place;       // where the entries at hand were given
  for (std::size_t k = 0; k <= gathered.size(); ++k) {
    std::size_t entry = k < gathered.size() ? gathered[k].Entry : ~std::size_t{0};
    for (; next < starts.size() && starts[next].Entry <= entry; ++next) {
      const EntryStart& start = starts[next];
      if (start.MissingList.empty()) {
        place = start.Place;
      } else {
        missing.push_back({start.MissingList, true, start.Place});
      }
    }
    if (k < gathered.size() && !exists[k] && !gathered[k].Text.empty())
      missing.push_back({gathered[k].Text, false, place});
  }
  return missing;
}

// Make ends a name at a line end, and has no way to write one inside a name:
// with -m, the output, every list file and every module must do without.
bool DependencyFileCanNameAll(const InputSet& inputs, std::string& message) {
  if (inputs.DependencyName.empty()) return true;
  auto unnamable = [&message](const std::string& name) {
    if (name.find_first_of("\r\n") == std::string::npos) return false;
    message =
        "Dependency file cannot name " + ShownName(name) + ": make reads no line end in a name.";
    return true;
  };
  if (unnamable(inputs.OutputName)) return false;
  for (const std::string& name : inputs.ListNamesRead)
    if (unnamable(name)) return false;
  for (const std::string& name : inputs.InputNames)
    if (unnamable(name)) return false;
  return true;
}

}  // namespace

// The chain of open lists is kept here rather than on the call stack, so no
// depth of nesting can overflow it; each list stays open until its last
// line has been read, nested reads included.
bool ReadListFile(FileAccess& files, const std::string& name, InputSet& inputs,
                  std::vector<std::string>& entries, std::string& message,
                  std::vector<EntryStart>* starts) {
  entries.clear();
  std::vector<ListBeingRead> chain;
  if (!OpenList(files, name, entries, chain, inputs, starts, message)) return false;
  std::string_view text;
  while (!chain.empty()) {
    if (!chain.back().file.reader->ReadLine(text)) {
      CloseList(files, chain, entries);
      continue;
    }
    ++chain.back().line;
    std::string line = UpperCase(std::string(text));
    if (line.empty() || line[0] == ';') continue;
    if (line.compare(0, 2, "-L") != 0) {
      if (starts != nullptr) starts->push_back({entries.size(), PlaceIn(chain), {}});
      entries.push_back(std::move(line));
    } else if (!OpenList(files, line.substr(2), entries, chain, inputs, starts, message)) {
      while (!chain.empty()) CloseList(files, chain, entries);
      return false;
    }
  }
  return true;
}

bool BuildInputSet(const Options& options, FileAccess& files, InputSet& inputs,
                   std::string& message) {
  inputs.OptionErrors.clear();
  if (!CheckOptions(options, inputs, inputs.OptionErrors)) {
    message = inputs.OptionErrors.front();
    return false;
  }
  if (!options.NamesGiven && !options.ListsGiven) {
    message = "Unable to find at least one file.";
    return false;
  }
  std::vector<std::string> names;
  std::vector<EntryStart> starts;
  if (!GatherNames(options, files, inputs, names, starts, message)) return false;
  // The names are cut at blanks here, list-file lines included, as one text.
  std::vector<EntryToken> gathered = SplitEntries(names);
  if (gathered.empty()) {
    message = "Unable to find at least one file.";
    return false;
  }
  // Names that do not exist are dropped; what was passed over, and where it
  // was given, is kept for --check.
  std::vector<std::string> existing;
  std::vector<bool> exists(gathered.size());
  for (std::size_t k = 0; k < gathered.size(); ++k) {
    exists[k] = FileExists(files, gathered[k].Text);
    if (exists[k]) AppendEntry(existing, std::move(gathered[k].Text));  // only the missing are kept
  }
  inputs.MissingNames = MissingInOrder(gathered, exists, starts);
  // The names kept are cut once more, their double quotes counted afresh.
  inputs.InputNames.clear();
  for (EntryToken& name : SplitEntries(existing)) inputs.InputNames.push_back(std::move(name.Text));
  inputs.InputCount = static_cast<int>(inputs.InputNames.size());
  if (inputs.InputCount == 0) {
    message = "Unable to find at least one file.";
    return false;
  }
  return DependencyFileCanNameAll(inputs, message);
}

bool IsAnInput(FileAccess& files, const InputSet& inputs, const FileId& id) {
  FileId input;
  for (const std::string& name : inputs.InputNames) {
    if (IdentifyName(files.Listings, name, input) && input == id) return true;
  }
  for (const FileId& list : inputs.ListFilesRead) {
    if (list == id) return true;
  }
  return false;
}
