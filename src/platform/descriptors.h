// Inside the platform layer: opening Linux descriptors, shared by the file
// numbers and the command interpreter, the hand-over of the existence test's
// file between them, and the choice of line scan that tests may make.
#ifndef BRINDLE_PLATFORM_DESCRIPTORS_H_
#define BRINDLE_PLATFORM_DESCRIPTORS_H_

#include <cstdint>
#include <string>

// Opens path with flags without blocking on a FIFO; -1 with errno set when
// refused. A descriptor for writing then blocks as usual. One for reading stays
// non-blocking: that changes nothing for a regular file, and a read from
// anything else fails at once instead of hanging.
int OpenWithoutBlocking(const std::string& path, int flags);

// Opens a DOS-style name (found as ResolveName finds it) with flags, without
// blocking as OpenWithoutBlocking does.
int OpenName(const std::string& name, int flags);

// Opens the output (found as ResolveOutputName finds it) for writing, created
// or emptied; -1 with errno set when refused.
int OpenOutputDescriptor(const std::string& requestedName, const std::string& typedName);

// Keeps fd, open for reading and writing on a file of size bytes that the
// interpreter has just written, for OpenForReading of the same name to take;
// a file handed over earlier and not taken is closed.
void HandOver(const std::string& name, int fd, std::uint64_t size);

// Whether runs of plain lines are found 32 bytes at a time (AVX2, where the
// processor has it) rather than 16; tests turn it off to try both. Returns
// the setting it replaces.
bool SetWideScan(bool wanted);

#endif  // BRINDLE_PLATFORM_DESCRIPTORS_H_
