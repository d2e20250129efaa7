// The pending error and the two ways a run ends early: Fail and the fatal stop.
#ifndef BRINDLE_DRIVER_ERRORS_H_
#define BRINDLE_DRIVER_ERRORS_H_

#include <string>

extern bool ErrorPending;         // set by the first SetError, never reset
extern std::string ErrorMessage;  // the latest message recorded by SetError

// Records message as the pending error; prints nothing, stops nothing.
void SetError(const std::string& message);

// Prints ErrorMessage unless quiet or nothing is pending; returns ErrorPending.
bool ShowError();

// Shows the pending error and ends the run with exit status 1.
[[noreturn]] void Fail();

// As Fail, with one more line after the message, unless quiet: where it happened.
[[noreturn]] void FailAt(const std::string& place);

// Ends the run at once for a condition the program does not test for (a file
// the system refuses, a full disk): an empty line and the reason are printed,
// also in quiet mode, and the exit status is 1.
[[noreturn]] void FatalStop(const std::string& reason);

// What Fail and FatalStop throw; only the run function catches it.
struct RunEnded {
  int exitStatus;
};

// Gives the pending error its start value.
void ResetErrors();

#endif  // BRINDLE_DRIVER_ERRORS_H_
