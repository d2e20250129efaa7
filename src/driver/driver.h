// The run: its option flags, the main sequence and the console texts.
#ifndef BRINDLE_DRIVER_DRIVER_H_
#define BRINDLE_DRIVER_DRIVER_H_

#include <string>
#include <vector>

extern bool QuietMode;     // -q, --quiet: print nothing but a fatal stop
extern bool NoDirectives;  // -n, --nodir: every line is kept as it is
extern bool CommentMode;   // -c, --comment: excluded lines written as ";" + line
extern bool SmallMode;     // -s, --small: comments stripped from kept lines
extern bool VerboseMode;   // -v: a line per module, and where a run stopped

// Runs Brindle on the arguments after the program's name; the exit status.
int RunBrindle(const std::vector<std::string>& arguments);

// Gives every program-wide value its start value and closes every file.
void ResetProgramState();

// Prints the usage text unless quiet.
void ShowUsage();

#endif  // BRINDLE_DRIVER_DRIVER_H_
