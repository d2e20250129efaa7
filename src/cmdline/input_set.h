// The output name and the input set: bare names and list files, kept when
// they exist, in processing order.
#ifndef BRINDLE_CMDLINE_INPUT_SET_H_
#define BRINDLE_CMDLINE_INPUT_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "fileio/file_access.h"
#include "platform/platform.h"

// What BuildInputSet makes of the options: the files of the run.
struct InputSet {
  std::string OutputName;                  // -o, upper-cased as on the command line
  std::string OutputTypedName;             // -o in the letter case the user typed
  std::string DependencyName;              // -m, upper-cased; empty: no dependency file
  std::string DependencyTypedName;         // -m in the letter case the user typed
  std::uint64_t TracedLine = 0;            // -w: the output line to trace back; 0: none
  std::vector<std::string> InputNames;     // the existing input modules, in order
  int InputCount = 0;                      // the number of InputNames
  std::vector<FileId> ListFilesRead;       // every list file read (none may be the output)
  std::vector<std::string> ListNamesRead;  // the same lists by name, in reading order
};

// The entries of a list file, nested lists expanded in place; empty when it
// cannot be opened. Every list read is recorded in inputs. False, with the
// message, when a list includes itself.
bool ReadListFile(FileAccess& files, const std::string& name, InputSet& inputs,
                  std::string& entries, std::string& message);

// True when id is the file of a module of InputNames or of a list file read.
bool IsAnInput(FileAccess& files, const InputSet& inputs, const FileId& id);

// Checks the file options and gathers the existing inputs into inputs;
// false, with the message, when the run cannot go on.
bool BuildInputSet(const Options& options, FileAccess& files, InputSet& inputs,
                   std::string& message);

#endif  // BRINDLE_CMDLINE_INPUT_SET_H_
