// Showing a failure, Fail and the fatal stop.
#include "driver/errors.h"

#include "os/console.h"

// Fail and FailAt print first and then throw RunEnded, so quiet mode drops the text but not the
// exit status.
void ShowError(bool quietMode, const std::string& message) {
  if (!quietMode) PrintErrorLine(message);
}

void Fail(bool quietMode, const std::string& message) {
  ShowError(quietMode, message);
  // Throwing, unlike calling exit, destroys the locals of every caller up to the catch.
  throw RunEnded{1};
}

void FailAt(bool quietMode, const std::string& message, const std::string& place) {
  ShowError(quietMode, message);
  ShowError(quietMode, place);
  throw RunEnded{1};
}

void ShowFatalStop(const std::string& reason) {
  PrintErrorLine("");
  PrintErrorLine(reason);
}
