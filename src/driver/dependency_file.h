// The dependency file (-m): what the output was made from, in Make syntax,
// so that a Makefile need not list the modules a second time.
#ifndef BRINDLE_DRIVER_DEPENDENCY_FILE_H_
#define BRINDLE_DRIVER_DEPENDENCY_FILE_H_

#include <string>
#include <vector>

#include "driver/input_set.h"
#include "files/file_access.h"

// A name as Make reads it back: a blank as "\ ", "$" as "$$", "#" as "\#".
std::string MakeQuoted(const std::string& name);

// "target: prerequisite ..." and an empty rule for each prerequisite, so a
// deleted module breaks no build; each line ends with LF.
std::string DependencyRules(const std::string& target,
                            const std::vector<std::string>& prerequisites);

// False, with the message, when the dependency file would be written over
// the output or over a file the run reads: the same file however named
// (letter case, "./", links), or the same name when neither exists yet.
bool DependencyFileIsFree(const InputSet& inputs, FileAccess& files, std::string& message);

// Writes the rules of a successful run to rules, the dependency file opened
// to Write: the output as typed, every list file read and every module
// merged, each once, in first-use order.
void WriteDependencyFile(const InputSet& inputs, FileAccess& files, const OpenedFile& rules);

#endif  // BRINDLE_DRIVER_DEPENDENCY_FILE_H_
