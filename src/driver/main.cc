// The program: RunBrindle over the arguments after the program's name.
#include <signal.h>

#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
  // The merged file is the product; a console reader that goes away early
  // (brindle ... | head -1) must not end the run halfway.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunBrindle(arguments);
}
