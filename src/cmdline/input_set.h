// The output name and the input set: bare names and list files, kept when
// they exist, in processing order.
#ifndef BRINDLE_CMDLINE_INPUT_SET_H_
#define BRINDLE_CMDLINE_INPUT_SET_H_

#include <string>
#include <vector>

#include "platform/platform.h"

extern std::string OutputName;               // -o, upper-cased as on the command line
extern std::string OutputTypedName;          // -o in the letter case the user typed
extern std::vector<std::string> InputNames;  // the existing input modules, in order
extern int InputCount;                       // the number of InputNames
extern std::vector<FileId> ListFilesRead;    // every list file read (none may be the output)

// The entries of a list file, nested lists expanded in place; empty when it
// cannot be opened. False, with the message recorded, when a list includes itself.
bool ReadListFile(const std::string& name, std::string& entries);

// Sets OutputName, InputNames and InputCount; false with the message recorded.
bool BuildInputSet();

// Gives the input set its start values.
void ResetInputSet();

#endif  // BRINDLE_CMDLINE_INPUT_SET_H_
