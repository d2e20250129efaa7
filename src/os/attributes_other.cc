// Where the build knows no extended attributes (systems other than Linux
// and Windows), a file's mode, owner and group are all that a temporary
// takes over from it.
#include "os/os.h"

bool CopyExtendedAttributes(const std::string&, FileHandle) { return true; }
