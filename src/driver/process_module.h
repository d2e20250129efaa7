// The main loop over one module's lines, and the shaping of each line.
#ifndef BRINDLE_DRIVER_PROCESS_MODULE_H_
#define BRINDLE_DRIVER_PROCESS_MODULE_H_

#include <string>
#include <string_view>

#include "directives/line_verdict.h"
#include "fileio/file_access.h"

// Copies one module into the open output; false, with the reason recorded,
// when the module cannot be opened or the directives stop the run.
bool ProcessModule(const std::string& moduleName, const OpenedFile& output);

// The line without its comment: cut at the first ";" outside double quotes,
// trailing blanks removed.
std::string_view StripComment(std::string_view line);

// The output text for a line by its verdict and the mode flags (empty: write
// nothing); scratch holds a commented-out line.
std::string_view ShapeLine(std::string_view line, LineVerdict verdict, std::string& scratch);

#endif  // BRINDLE_DRIVER_PROCESS_MODULE_H_
