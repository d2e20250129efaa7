// The output name and the input set: bare names and list files, kept when
// they exist, in processing order.
#ifndef BRINDLE_CMDLINE_INPUT_SET_H_
#define BRINDLE_CMDLINE_INPUT_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

extern std::string OutputName;               // -o, upper-cased as on the command line
extern std::string OutputTypedName;          // -o in the letter case the user typed
extern std::vector<std::string> InputNames;  // the existing input modules, in order
extern int InputCount;                       // the number of InputNames
extern std::vector<FileId> ListFilesRead;    // every list file read (none may be the output)
extern std::vector<std::string> ListNamesRead;  // the same lists by name, in reading order
extern std::string DependencyName;           // -m, upper-cased; empty: no dependency file
extern std::string DependencyTypedName;      // -m in the letter case the user typed
extern std::uint64_t TracedLine;             // -w: the output line to trace back; 0: none

// The entries of a list file, nested lists expanded in place; empty when it
// cannot be opened. False, with the message recorded, when a list includes itself.
bool ReadListFile(const std::string& name, std::string& entries);

// True when id is the file of a module of InputNames or of a list file read.
bool IsAnInput(const FileId& id);

// Sets OutputName, DependencyName, TracedLine, InputNames and InputCount;
// false with the message recorded.
bool BuildInputSet();

// Gives the input set its start values.
void ResetInputSet();

#endif  // BRINDLE_CMDLINE_INPUT_SET_H_
