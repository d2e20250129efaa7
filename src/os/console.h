// The process's start, the clock and the console: standard input, output
// and error.
#ifndef BRINDLE_OS_CONSOLE_H_
#define BRINDLE_OS_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Readies the process for a run and gives the arguments after the program's
// name as bytes (UTF-8 on Windows): from then on a console reader that goes
// away early no longer ends the program halfway.
std::vector<std::string> StartProgram(int argc, char** argv);

// Hundredths of a second since local midnight, 0 to 8639999.
std::int32_t HundredthsSinceMidnight();

// Everything standard input holds, up to its end; a refusal ends the run.
std::string ReadStandardInput();

// Writes text to standard output as it stands, with no line end added.
void WriteStandardOutput(std::string_view text);

// Prints one whole console line followed by CR LF.
void PrintLine(const std::string& text);       // standard output
void PrintErrorLine(const std::string& text);  // standard error

// Prints lines that carry their own line ends on standard error, at once.
void PrintErrorLines(std::string_view lines);

#endif  // BRINDLE_OS_CONSOLE_H_
