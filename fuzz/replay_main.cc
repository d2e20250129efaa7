// Replays saved inputs without libFuzzer: each file named, and each file in
// each directory named, goes once through LLVMFuzzerTestOneInput. The
// committed corpus runs this way in every test build, so a regression that a
// saved input once found fails the tests.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void Replay(const std::string& path) {
  std::string bytes;
  Check(ReadWholeFile(path, bytes), "a saved input can be read");
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// path made absolute: a target may change the current directory.
std::string Absolute(const char* path) {
  char* resolved = realpath(path, nullptr);
  Check(resolved != nullptr, "a saved input can be found");
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int k = 1; k < argc; ++k) paths.push_back(Absolute(argv[k]));
  int replayed = 0;
  for (const std::string& path : paths) {
    if (!IsDirectory(path)) {
      Replay(path);
      ++replayed;
      continue;
    }
    for (const std::string& name : DirectoryEntries(path)) {
      Replay(path + "/" + name);
      ++replayed;
    }
  }
  std::printf("%d inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}
