// Shared by the tests of the DOS stand-ins: a scratch directory with its own
// table of file numbers and listings, and helpers for bytes and descriptors.
// Header-only, so the test sources alone make up the test binary.
#ifndef BRINDLE_PLATFORM_PLATFORM_TEST_SUPPORT_H_
#define BRINDLE_PLATFORM_PLATFORM_TEST_SUPPORT_H_

#include <cstddef>
#include <functional>
#include <string>

#include "files/names.h"
#include "lines/lines.h"
#include "os/os.h"
#include "support.h"

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The read buffer's size; lines and line ends may straddle its boundary.
inline constexpr std::size_t ReadBufferSize = 256 * 1024;

// The number of descriptors this process has open.
inline std::size_t OpenDescriptors() { return ListFiles("/proc/self/fd").size(); }

// The reason of the Refusal that attempt throws; "<nothing thrown>" when it
// throws none.
inline std::string RefusalOf(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const Refusal& refusal) {
    return refusal.reason;
  }
  return "<nothing thrown>";
}

// Each test has its own table of file numbers and its own listings, as a run has.
class PlatformTest : public ScratchTest {
 protected:
  FileTable files_;
  DirectoryListings listings_;
};

#endif  // BRINDLE_PLATFORM_PLATFORM_TEST_SUPPORT_H_
