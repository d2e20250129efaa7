// What stands in for the 32-byte scans (NAME_avx2.cc) where the build has
// none: on processors other than x86-64, with compilers other than GCC and
// Clang, and with BRINDLE_FALLBACKS. Every scan goes sixteen bytes at a
// time there; wide is never asked for, since WideScanAvailable() is false,
// so the stand-ins are never called and stop the program if they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scan/scan.h"
#include "scan/wide_scans.h"

bool WideScanAvailable() { return false; }

RunEnd wide::PlainRunEnd(LineMark, const char*, std::size_t, std::size_t, BlockFaults&,
                         EmptyNotes&) {
  std::abort();
}

char* wide::ExpandLines(const char*, std::size_t, bool, char*) { std::abort(); }

char* wide::ExpandEvery(const char*, std::size_t, bool, char*) { std::abort(); }

char* wide::CopyStretches(const char*, std::size_t, const std::uint32_t*, std::size_t, char*) {
  std::abort();
}

char* wide::CutLines(const char*, std::size_t, char*) { std::abort(); }
