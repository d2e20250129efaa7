// The pending error, Fail and the fatal stop.
#include "driver/errors.h"

#include "driver/driver.h"
#include "platform/platform.h"

bool ErrorPending = false;
std::string ErrorMessage;

void SetError(const std::string& message) {
  ErrorPending = true;
  ErrorMessage = message;
}

bool ShowError() {
  if (!QuietMode && ErrorPending) PrintErrorLine(ErrorMessage);
  return ErrorPending;
}

void Fail() {
  ShowError();
  throw RunEnded{1};
}

void FailAt(const std::string& place) {
  if (ShowError() && !QuietMode) PrintErrorLine(place);
  throw RunEnded{1};
}

void FatalStop(const std::string& reason) {
  PrintErrorLine("");
  PrintErrorLine(reason);
  throw RunEnded{1};
}

void ResetErrors() {
  ErrorPending = false;
  ErrorMessage.clear();
}
