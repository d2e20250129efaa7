// The program: RunBrindle over the arguments after the program's name.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "os/console.h"

int main(int argc, char** argv) { return RunBrindle(StartProgram(argc, argv)); }
