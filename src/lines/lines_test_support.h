// Shared by the tests of line reading and writing, and of the files below
// them: helpers for bytes, descriptors and refusals, and a scratch directory
// with the buffers of one run. Header-only, so the test sources alone make
// up the test binary.
#ifndef BRINDLE_LINES_LINES_TEST_SUPPORT_H_
#define BRINDLE_LINES_LINES_TEST_SUPPORT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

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

// Each test has its own buffers, as a run has, and scans as the processor
// lets a run scan. Files are opened at their paths, as resolved names.
class LinesTest : public ScratchTest {
 protected:
  std::unique_ptr<LineReader> Read(const std::string& path) {
    return OpenForReading(path, path, scans_, buffers_);
  }
  std::unique_ptr<LineWriter> Write(const std::string& path) {
    return OpenOutputForWriting(path, path, scans_, buffers_);
  }

  const ScanOptions scans_{WideScanAvailable()};
  LineBuffers buffers_;
};

#endif  // BRINDLE_LINES_LINES_TEST_SUPPORT_H_
