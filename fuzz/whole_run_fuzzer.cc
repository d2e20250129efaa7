// The whole run, in-process, on fuzzed arguments and fuzzed files in a
// scratch directory: it never crashes, never writes outside its directory,
// changes no file but the output, and leaves no temporary behind after a
// successful run (a failed run may keep its temporaries).
//
// The input: the first line holds the arguments, separated by TAB; after it
// come the files, each "name" 0x1F "bytes", separated by 0x1E.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cmdline/input_set.h"
#include "driver/driver.h"
#include "fuzz_support.h"

namespace {

// <scratch>/OUTSIDE.S and <scratch>/run/, the run's current directory, which
// always holds SUB/IN.S and the FIFO PIPE besides the fuzzed files.
std::string Scratch;

void RemoveScratch() { RemoveTree(Scratch); }

void MakeFixture() {
  for (const std::string& name : DirectoryEntries(".")) RemoveTree(name);
  Check(mkdir("SUB", 0755) == 0 && WriteWholeFile("SUB/IN.S", "\tSUB\r\n"), "SUB is made");
  Check(mkfifo("PIPE", 0644) == 0, "PIPE is made");
}

void EnterScratch() {
  if (!Scratch.empty()) return;
  Scratch = MakeScratchDirectory("fuzz-run");
  std::atexit(RemoveScratch);
  Check(WriteWholeFile(Scratch + "/OUTSIDE.S", "\tOUTSIDE\r\n"), "OUTSIDE.S is made");
  Check(mkdir((Scratch + "/run").c_str(), 0755) == 0 && chdir((Scratch + "/run").c_str()) == 0,
        "the run's directory is entered");
}


// Every entry of a directory with what it holds; directories and FIFOs by kind.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : DirectoryEntries(directory)) {
    std::string path = directory + "/" + name;
    struct stat info;
    std::string bytes;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && ReadWholeFile(path, bytes)) {
      entries[name] = "file " + bytes;
    } else {
      entries[name] = S_ISDIR(info.st_mode) ? "directory" : "other";
    }
  }
  return entries;
}

// A name with a directory in it could reach any file of this machine, so a
// separator may only follow SUB (in any letter case): no name can then begin
// with one, and ".." can climb no higher than the run's directory.
bool StaysInside(const std::string& line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] != '/' && line[k] != '\\') continue;
    if (k < 3 || LowerCase(line.substr(k - 3, 3)) != "sub") return false;
  }
  return true;
}

// Splits the input into arguments and files; false when it names anything
// outside the run's directory or cannot be laid out there.
bool Parse(const std::string& input, std::vector<std::string>& arguments,
           std::map<std::string, std::string>& files) {
  std::size_t lineEnd = input.find('\n');
  std::string line = input.substr(0, lineEnd);
  if (!StaysInside(line)) return false;
  if (!line.empty()) arguments.emplace_back();
  for (char c : line) {
    if (c == '\t') {
      arguments.emplace_back();
    } else if (c != '\0') {
      arguments.back() += c;
    }
  }
  if (lineEnd == std::string::npos) return true;
  std::size_t start = lineEnd + 1;
  while (start <= input.size()) {
    std::size_t end = input.find('\x1E', start);
    if (end == std::string::npos) end = input.size();
    std::string record = input.substr(start, end - start);
    start = end + 1;
    std::size_t cut = record.find('\x1F');
    if (cut == std::string::npos) continue;
    std::string name = record.substr(0, cut);
    if (name.empty() || name == "." || name == ".." || name.size() > 64 ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos || name == "SUB" ||
        name == "PIPE") {
      return false;
    }
    files[name] = record.substr(cut + 1);
  }
  return files.size() <= 16;
}

// The output's path as typed, relative to the run's directory: quotes
// removed, "\\" as "/", empty components skipped, letter case ignored.
std::string OutputKey() {
  std::string path;
  for (char c : OutputTypedName) {
    if (c == '"') continue;
    if (c == '\\') c = '/';
    if (c == '/' && (path.empty() || path.back() == '/')) continue;
    path += c;
  }
  return LowerCase(path);
}

// Only the output may change in directory (prefix "" or "sub/"); a file
// that was not there before may also be a temporary of a failed run.
void CheckDirectory(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after, const std::string& prefix,
                    const std::string& output, bool succeeded) {
  for (const auto& [name, held] : before) {
    Check(after.count(name) != 0, "no file is deleted that the run did not make");
    Check(after.at(name) == held || prefix + LowerCase(name) == output, "only the output changes");
  }
  for (const auto& [name, held] : after) {
    if (before.count(name) != 0 || prefix + LowerCase(name) == output) continue;
    Check(prefix.empty() && IsTemporaryName(name),
          "no file is made but the output and temporaries");
    Check(!succeeded, "a successful run leaves no temporary behind");
  }
}

void CheckRun(int status, const std::map<std::string, std::string>& before,
              const std::map<std::string, std::string>& subBefore,
              const std::map<std::string, std::string>& outsideBefore) {
  Check(status == 0 || status == 1, "the exit status is 0 or 1");
  Check(Snapshot(Scratch) == outsideBefore, "nothing outside the run's directory changes");
  std::string output = OutputKey();
  CheckDirectory(before, Snapshot("."), "", output, status == 0);
  CheckDirectory(subBefore, Snapshot("SUB"), "sub/", output, status == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> files;
  if (!Parse(std::string(reinterpret_cast<const char*>(data), size), arguments, files)) return 0;
  if (arguments.size() > 64) return 0;
  EnterScratch();
  MakeFixture();
  for (const auto& [name, bytes] : files) {
    Check(WriteWholeFile(name, bytes), "a fuzzed file is written");
  }
  std::map<std::string, std::string> before = Snapshot(".");
  std::map<std::string, std::string> subBefore = Snapshot("SUB");
  std::map<std::string, std::string> outsideBefore = Snapshot(Scratch);
  int status = RunBrindle(arguments);
  CheckRun(status, before, subBefore, outsideBefore);
  ResetProgramState();
  return 0;
}
