// The dependency file (-m): what the output was made from, in Make syntax,
// so that a Makefile need not list the modules a second time.
#ifndef BRINDLE_DRIVER_DEPENDENCY_FILE_H_
#define BRINDLE_DRIVER_DEPENDENCY_FILE_H_

#include <string>
#include <vector>

// A name as Make reads it back: a blank as "\ ", "$" as "$$", "#" as "\#".
std::string MakeQuoted(const std::string& name);

// "target: prerequisite ..." and an empty rule for each prerequisite, so a
// deleted module breaks no build; each line ends with LF.
std::string DependencyRules(const std::string& target,
                            const std::vector<std::string>& prerequisites);

// Writes DependencyName after a successful run: the output as typed, every
// list file read and every module merged, each once, in first-use order.
// False, with the message recorded and nothing written, when that file is
// the output or an input.
bool WriteDependencyFile();

#endif  // BRINDLE_DRIVER_DEPENDENCY_FILE_H_
