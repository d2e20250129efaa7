// Where the system has no copy of its own (or the build takes every
// fallback), the copy loop in output_file.cc copies every byte.
#include "os/os.h"

SystemCopy CopyInSystem(FileHandle, FileHandle, std::uint64_t&) { return SystemCopy::Declined; }
