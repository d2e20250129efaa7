// The program: RunBrindle over the arguments after the program's name.
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunBrindle(arguments);
}
