// The whole run, in-process, on fuzzed arguments and fuzzed files in a
// scratch directory: it never crashes and never writes outside its
// directory. Only the output and the dependency file (-m) may change: the
// output unless -w is given, the dependency file only when the run succeeds
// without -w, and then it holds well-formed rules. A successful run leaves
// no temporary behind (a failed run may keep its temporaries), so a
// successful -w run changes no file at all; --help and --version succeed
// and change nothing. Nothing carries over from one run to the next: each
// input is run twice, and the second run ends as the first did.
//
// The input: the first line holds the arguments, separated by TAB; after it
// come the files, each "name" 0x1F "bytes", separated by 0x1E.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/options.h"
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

// The run's directory and SUB in one snapshot, SUB's entries as "SUB/name".
std::map<std::string, std::string> RunFiles() {
  std::map<std::string, std::string> files = Snapshot(".");
  for (const auto& [name, held] : Snapshot("SUB")) files["SUB/" + name] = held;
  return files;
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

// A path as typed, relative to the run's directory: quotes removed, "\\" as
// "/", empty components skipped, letter case ignored.
std::string PathKey(const std::string& typedName) {
  std::string path;
  for (char c : typedName) {
    if (c == '"') continue;
    if (c == '\\') c = '/';
    if (c == '/' && (path.empty() || path.back() == '/')) continue;
    path += c;
  }
  return LowerCase(path);
}

// What the run was asked to do, read from its arguments as the run reads
// them: a file option counts only once the run accepts it.
struct Request {
  std::string output;      // the output's key; empty when the run never accepts one
  std::string dependency;  // the dependency file's key; empty without -m
  bool tracing = false;    // -w, also with a number the run refuses
  bool answered = false;   // --help or --version
};

// A file option the run accepts: given with exactly one value.
bool Accepted(const FileOption& option) {
  return option.Given && !option.Name.empty() &&
         option.Name.find(ListSeparator) == std::string::npos;
}

// -o is checked first, and -m only once -o is accepted.
Request RequestOf(const std::vector<std::string>& arguments) {
  const Options options = ReadOptions(ReadCommandLine(arguments));
  Request request;
  if (Accepted(options.Output)) {
    request.output = PathKey(options.Output.TypedName);
    if (Accepted(options.Dependency)) request.dependency = PathKey(options.Dependency.TypedName);
  }
  request.tracing = options.TraceGiven;
  request.answered = options.HelpWanted || options.VersionWanted;
  return request;
}

// Make rules as -m writes them: "target: prerequisite ..." and then an empty
// rule "prerequisite:" for each, in the same order and each once, every line
// ended by LF; a successful run merged at least one module. The
// prerequisites come back with Make's quoting undone.
bool ReadRules(const std::string& bytes, std::vector<std::string>& prerequisites) {
  if (bytes.empty() || bytes.back() != '\n') return false;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
  }
  if (lines.size() < 2) return false;
  std::string listed;
  std::set<std::string> seen;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.size() < 2 || line.back() != ':') return false;
    std::string quoted = line.substr(0, line.size() - 1);
    if (!seen.insert(quoted).second) return false;
    listed += " " + quoted;
    std::string name;
    for (std::size_t j = 0; j < quoted.size(); ++j) {
      bool escape = j + 1 < quoted.size() &&
                    ((quoted[j] == '\\' && (quoted[j + 1] == ' ' || quoted[j + 1] == '#')) ||
                     (quoted[j] == '$' && quoted[j + 1] == '$'));
      if (escape) ++j;
      name += quoted[j];
    }
    prerequisites.push_back(name);
  }
  const std::string& first = lines[0];
  if (first.size() < listed.size() + 2) return false;
  std::size_t colon = first.size() - listed.size() - 1;
  return first[colon] == ':' && first.compare(colon + 1, std::string::npos, listed) == 0;
}

// Only the files named by keys may change or appear; a file that was not
// there before may also be a temporary (never in SUB) of a failed run.
void CheckFiles(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after, const std::set<std::string>& keys,
                bool succeeded) {
  for (const auto& [path, held] : before) {
    Check(after.count(path) != 0, "no file is deleted that the run did not make");
    Check(after.at(path) == held || keys.count(LowerCase(path)) != 0,
          "only the output and the dependency file change");
  }
  for (const auto& [path, held] : after) {
    if (before.count(path) != 0 || keys.count(LowerCase(path)) != 0) continue;
    Check(IsTemporaryName(path),
          "no file is made but the output, the dependency file and temporaries");
    Check(!succeeded, "a successful run leaves no temporary behind");
  }
}

// After a successful run with -m a file of that name holds the rules, and
// the rules were not written over a file the run read or over the output
// (which two names differing only in letter case can still tell apart).
void CheckDependencyFile(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after, const Request& request) {
  int named = 0;
  bool holdsRules = false;
  for (const auto& [path, held] : after) {
    if (LowerCase(path) != request.dependency) continue;
    ++named;
    std::vector<std::string> prerequisites;
    if (held.compare(0, 5, "file ") != 0 || !ReadRules(held.substr(5), prerequisites)) continue;
    holdsRules = true;
    if (before.count(path) != 0 && before.at(path) == held) continue;
    for (const std::string& read : prerequisites) {
      Check(read != path, "the dependency file is not a file the run read");
    }
  }
  Check(holdsRules, "a successful run with -m leaves its rules in the dependency file");
  Check(request.dependency != request.output || named > 1, "the dependency file is not the output");
}

void CheckRun(int status, const Request& request, const std::map<std::string, std::string>& before,
              const std::map<std::string, std::string>& outsideBefore,
              const std::map<std::string, std::string>& after) {
  Check(status == 0 || status == 1, "the exit status is 0 or 1");
  Check(!request.answered || status == 0, "--help and --version succeed");
  Check(Snapshot(Scratch) == outsideBefore, "nothing outside the run's directory changes");
  bool succeeded = status == 0;
  // Tracing writes nothing, and the rules follow only a run that wrote its output.
  std::set<std::string> keys;
  if (!request.answered && !request.tracing) {
    keys.insert(request.output);
    if (succeeded) keys.insert(request.dependency);
  }
  keys.erase("");
  CheckFiles(before, after, keys, succeeded);
  if (succeeded && keys.count(request.dependency) != 0) {
    CheckDependencyFile(before, after, request);
  }
}

// The files a run left, without the temporaries it made: their names
// follow the clock.
std::map<std::string, std::string> WithoutNewTemporaries(
    std::map<std::string, std::string> after, const std::map<std::string, std::string>& before) {
  for (auto entry = after.begin(); entry != after.end();) {
    bool made = IsTemporaryName(entry->first) && before.count(entry->first) == 0;
    entry = made ? after.erase(entry) : std::next(entry);
  }
  return after;
}

// The fixture and the fuzzed files, laid out afresh.
void LayOut(const std::map<std::string, std::string>& files) {
  MakeFixture();
  for (const auto& [name, bytes] : files) {
    Check(WriteWholeFile(name, bytes), "a fuzzed file is written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> files;
  if (!Parse(std::string(reinterpret_cast<const char*>(data), size), arguments, files)) return 0;
  if (arguments.size() > 64) return 0;
  EnterScratch();
  LayOut(files);
  std::map<std::string, std::string> before = RunFiles();
  std::map<std::string, std::string> outsideBefore = Snapshot(Scratch);
  int status = RunBrindle(arguments);
  std::map<std::string, std::string> after = RunFiles();
  CheckRun(status, RequestOf(arguments), before, outsideBefore, after);

  // Every run starts from nothing, whatever ran before it in this process:
  // the same run once more on the same files ends the same way.
  LayOut(files);
  Check(RunBrindle(arguments) == status, "a second run of the same input ends the same way");
  Check(WithoutNewTemporaries(RunFiles(), before) == WithoutNewTemporaries(after, before),
        "a second run of the same input leaves the same files");
  return 0;
}
