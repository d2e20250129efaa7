// The run: from the program's arguments to its exit status.
#ifndef BRINDLE_DRIVER_DRIVER_H_
#define BRINDLE_DRIVER_DRIVER_H_

#include <string>
#include <vector>

// Runs Brindle on the arguments after the program's name; the exit status.
// Every run starts from nothing: all its state lives in the call.
int RunBrindle(const std::vector<std::string>& arguments);

#endif  // BRINDLE_DRIVER_DRIVER_H_
