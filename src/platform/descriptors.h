// Opening Linux descriptors, shared by the file numbers and the command
// interpreter inside the platform layer.
#ifndef BRINDLE_PLATFORM_DESCRIPTORS_H_
#define BRINDLE_PLATFORM_DESCRIPTORS_H_

#include <string>

// Opens path with flags without blocking on a FIFO, then blocks as usual;
// -1 with errno set when refused.
int OpenWithoutBlocking(const std::string& path, int flags);

// Opens the output (found as ResolveOutputName finds it) for writing, created
// or emptied; -1 with errno set when refused.
int OpenOutputDescriptor(const std::string& requestedName, const std::string& typedName);

#endif  // BRINDLE_PLATFORM_DESCRIPTORS_H_
