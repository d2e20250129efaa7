// The dependency file (-m): what the output was made from, in Make syntax,
// so that a Makefile need not list the modules a second time.
#ifndef BRINDLE_DRIVER_DEPENDENCY_FILE_H_
#define BRINDLE_DRIVER_DEPENDENCY_FILE_H_

#include <string>
#include <vector>

#include "cmdline/input_set.h"
#include "fileio/file_access.h"

// A name as Make reads it back: a blank as "\ ", "$" as "$$", "#" as "\#".
std::string MakeQuoted(const std::string& name);

// "target: prerequisite ..." and an empty rule for each prerequisite, so a
// deleted module breaks no build; each line ends with LF.
std::string DependencyRules(const std::string& target,
                            const std::vector<std::string>& prerequisites);

// True, with the message, when the dependency file would be written over the
// output or over a module or list file read; asked on the resolved paths, so
// before anything is written as well as after the merge.
bool DependencyFileIsUsed(const InputSet& inputs, FileAccess& files, std::string& message);

// Writes inputs.DependencyName after a successful run: the output as typed,
// every list file read and every module merged, each once, in first-use
// order. False, with the message and nothing written, when that file is the
// output or an input.
bool WriteDependencyFile(const InputSet& inputs, FileAccess& files, std::string& message);

#endif  // BRINDLE_DRIVER_DEPENDENCY_FILE_H_
