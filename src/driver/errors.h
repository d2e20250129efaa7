// How a run shows a failure and ends early: Fail and the fatal stop. Lower
// rooms hand their messages up; only the driver prints them.
#ifndef BRINDLE_DRIVER_ERRORS_H_
#define BRINDLE_DRIVER_ERRORS_H_

#include <string>

// What Fail throws; only RunBrindle catches it, and returns the status.
struct RunEnded {
  int exitStatus;
};

// Prints message as one console line unless quiet.
void ShowError(bool quietMode, const std::string& message);

// Shows message and ends the run with exit status 1.
[[noreturn]] void Fail(bool quietMode, const std::string& message);

// As Fail, with one more line after the message, unless quiet: where it happened.
[[noreturn]] void FailAt(bool quietMode, const std::string& message, const std::string& place);

// The fatal stop, for a condition the program does not test for (a file the
// system refuses, a full disk): an empty line and the reason, also in quiet
// mode. The run's exit status is then 1.
void ShowFatalStop(const std::string& reason);

#endif  // BRINDLE_DRIVER_ERRORS_H_
