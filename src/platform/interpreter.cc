// The command interpreter's existence test, carried out in-process on names
// as data: nothing in a name can change what is done.
#include "platform/platform.h"

bool ShellIfExists(DirectoryListings& listings, const std::string& name) {
  return IsRegularFile(listings, name);
}
