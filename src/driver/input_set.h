// The output name and the input set: bare names and list files, kept when
// they exist, in processing order.
#ifndef BRINDLE_CMDLINE_INPUT_SET_H_
#define BRINDLE_CMDLINE_INPUT_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "files/file_access.h"
#include "os/os.h"

// Where a name of the input set was given: a line of a list file, or the
// command line.
struct NamePlace {
  std::string ListName;    // the list file, as the -l option or -L line named it; empty: the command line
  std::uint64_t Line = 0;  // the line of the list file, from 1
};

// A module or list file named but not there, which the run passes over.
struct MissingName {
  std::string Name;  // upper-cased, as the run looked for it
  bool IsList = false;
  NamePlace Place;
};

// The entry a list-file line became, or where the entries of a list that is
// not there would have begun.
struct EntryStart {
  std::size_t Entry = 0;    // its index among the gathered entries
  NamePlace Place;          // the line, or the -l option or -L line of the missing list
  std::string MissingList;  // the list that is not there; empty for a line of entries
};

// What BuildInputSet makes of the options: the files of the run.
struct InputSet {
  std::string OutputName;                  // -o, upper-cased as on the command line
  std::string OutputTypedName;             // -o in the letter case the user typed
  std::string OutputPath;                  // -o resolved once: what is opened, replaced and mapped
  std::string DependencyName;              // -m, upper-cased; empty: no dependency file
  std::string DependencyTypedName;         // -m in the letter case the user typed
  std::string DependencyPath;              // -m resolved once, as the output is
  std::uint64_t TracedLine = 0;            // -w: the output line to trace back; 0: none
  std::vector<std::string> InputNames;     // the existing input modules, in order
  int InputCount = 0;                      // the number of InputNames
  std::vector<FileId> ListFilesRead;       // every list file read (none may be the output)
  std::vector<std::string> ListNamesRead;  // the same lists by name, in reading order
  std::vector<MissingName> MissingNames;   // names passed over, in the order they were met
  std::vector<std::string> OptionErrors;   // every fault of -o, -m, -w and the run's kind;
                                           // the first is BuildInputSet's message
};

// The entries of a list file, one per line, nested lists expanded in place
// (one that gives none leaves an empty entry after others); none when it
// cannot be opened. Every list read is recorded in inputs. starts, when
// given, gets the entry of each line, and where each list that is not there
// stood. False, with the message, when a list includes itself.
bool ReadListFile(FileAccess& files, const std::string& name, InputSet& inputs,
                  std::vector<std::string>& entries, std::string& message,
                  std::vector<EntryStart>* starts = nullptr);

// True when id is the file of a module of InputNames or of a list file read.
bool IsAnInput(FileAccess& files, const InputSet& inputs, const FileId& id);

// Checks the file options and gathers the existing inputs into inputs;
// false, with the message, when the run cannot go on.
bool BuildInputSet(const Options& options, FileAccess& files, InputSet& inputs,
                   std::string& message);

#endif  // BRINDLE_CMDLINE_INPUT_SET_H_
