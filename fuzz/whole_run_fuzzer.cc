// The whole run, in-process, on fuzzed arguments and fuzzed files in a
// scratch directory: it never crashes and never writes outside its
// directory. Only the output and the dependency file (-m) may change, and
// only when a build without -w, --check or --map succeeds: a failed run
// leaves both as they were. The dependency file then holds well-formed rules. No run leaves
// a temporary behind, whether it succeeds or fails, so any -w, --check or
// --map run changes no file at all, and two of those three together fail
// and change nothing; --help and --version
// succeed and change nothing. Nothing carries over from one run to the
// next: each input is run twice, and the second run ends as the first did.
//
// A --check run prints its findings each once, each one line of printable
// text ending with LF alone, then a line that counts them, and ends with
// status 1 when it printed any; run to its end, it ends with 1 only then. A --map run
// passes its standard input through line for line: all of it as it came when
// the run fails, and otherwise changing only lines that refer to a line of a
// file that could be the output. Every other console line ends in CR LF, but
// a map's report that the output on disk is not its merge.
//
// A build is also checked against the same run with --check prepended, on
// the files as the build found them: after a successful build the check
// prints what the build printed and finds no error; a build that directives
// stopped is the check's first error; a build that failed before its first
// module (or later, but for a FIFO it would write) is an error of the check,
// also under -q. After a successful build, --map on the
// files as the build left them takes every line of the output back to a
// module line that the output line was made from; with one option more, it
// names the first line where its merge differs from that output and passes
// its input through byte for byte, or maps as before when the merge is the
// same.
//
// The input: the first line holds the arguments, separated by TAB; after it
// come the files, each "name" 0x1F "bytes", separated by 0x1E. A file with
// no name is the runs' standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// What a run printed.
struct Console {
  std::string out;  // standard output
  std::string err;  // standard error
};

// Unnamed files outside the scratch directory that stand in for a run's
// standard input, output and error: a file, unlike a pipe, never blocks a
// run that prints more than a pipe holds.
struct ConsoleFiles {
  int in = -1;
  int out = -1;
  int err = -1;
};
ConsoleFiles Streams;

int UnnamedFile() {
  std::FILE* file = std::tmpfile();
  Check(file != nullptr, "a console file can be made");
  return fileno(file);
}

void Refill(int fd, const std::string& bytes) {
  Check(ftruncate(fd, 0) == 0 &&
            pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()) &&
            lseek(fd, 0, SEEK_SET) == 0,
        "a console file is refilled");
}

std::string ReadBack(int fd) {
  std::string bytes;
  char buffer[64 * 1024];
  ssize_t got;
  while ((got = pread(fd, buffer, sizeof buffer, off_t(bytes.size()))) > 0)
    bytes.append(buffer, std::size_t(got));
  return bytes;
}

// Runs Brindle in this process with input as its standard input and its
// standard output and error caught in console; descriptors 0, 1 and 2 are
// put back afterwards. The exit status.
int RunWithConsole(const std::vector<std::string>& arguments, const std::string& input,
                   Console& console) {
  if (Streams.in < 0) Streams = {UnnamedFile(), UnnamedFile(), UnnamedFile()};
  KeptStderr();  // before fd 2 is taken over: reports still reach the fuzzer's log
  Refill(Streams.in, input);
  Refill(Streams.out, "");
  Refill(Streams.err, "");
  const int streams[3] = {Streams.in, Streams.out, Streams.err};
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) {
    saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    Check(dup2(streams[fd], fd) == fd, "a console descriptor is taken over");
  }
  int status = RunBrindle(arguments);
  for (int fd = 0; fd < 3; ++fd) {
    if (saved[fd] < 0) {
      close(fd);
      continue;
    }
    Check(dup2(saved[fd], fd) == fd && close(saved[fd]) == 0, "a console descriptor is put back");
  }
  console.out = ReadBack(Streams.out);
  console.err = ReadBack(Streams.err);
  return status;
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

// Splits the input into arguments, files and standard input; false when it
// names anything outside the run's directory or cannot be laid out there.
bool Parse(const std::string& input, std::vector<std::string>& arguments,
           std::map<std::string, std::string>& files, std::string& standardInput) {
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
    if (name.empty()) {
      standardInput = record.substr(cut + 1);
      continue;
    }
    if (name == "." || name == ".." || name.size() > 64 ||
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
  std::string outputPath;  // -o as typed, as a path: quotes removed, "\\" as "/"
  bool tracing = false;    // -w, also with a number the run refuses
  bool checking = false;   // --check
  bool mapping = false;    // --map
  bool answered = false;   // --help or --version
  bool quiet = false;      // -q
  bool comment = false;    // -c: an excluded line may come out as ";" + line
  bool small = false;      // -s: a kept line may come out without its comment
};

// The runs that write no file: -w, --check, --map.
bool WritesNothing(const Request& request) {
  return request.tracing || request.checking || request.mapping;
}

// Two of -w, --check and --map, which exclude each other.
bool Excluded(const Request& request) {
  return request.tracing + request.checking + request.mapping > 1;
}

// A build that writes its output: none of the runs that write nothing.
bool PlainBuild(const Request& request) {
  return !request.answered && !WritesNothing(request) && !request.output.empty();
}

// A file option the run accepts: given with exactly one value.
bool Accepted(const OptionValues& option) { return option.Given && option.Values.size() == 1; }

// -o is checked first, and -m only once -o is accepted.
Request RequestOf(const std::vector<std::string>& arguments) {
  const Options options = ReadOptions(ReadCommandLine(arguments));
  Request request;
  if (Accepted(options.Output)) {
    request.output = PathKey(options.Output.TypedValues.front());
    if (Accepted(options.Dependency)) {
      request.dependency = PathKey(options.Dependency.TypedValues.front());
    }
    for (char c : options.Output.TypedValues.front()) {
      if (c != '"') request.outputPath += c == '\\' ? '/' : c;
    }
  }
  request.tracing = options.TraceGiven;
  request.checking = options.CheckWanted;
  request.mapping = options.MapWanted;
  request.answered = options.HelpWanted || options.VersionWanted;
  request.quiet = options.QuietMode;
  request.comment = options.CommentMode;
  request.small = options.SmallMode;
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

// Only the files named by keys may change or appear: no temporary remains
// after any run, successful or not.
void CheckFiles(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after,
                const std::set<std::string>& keys) {
  for (const auto& [path, held] : before) {
    Check(after.count(path) != 0, "no file is deleted that the run did not make");
    Check(after.at(path) == held || keys.count(LowerCase(path)) != 0,
          "only the output and the dependency file change");
  }
  for (const auto& [path, held] : after) {
    if (before.count(path) != 0 || keys.count(LowerCase(path)) != 0) continue;
    Check(!IsTemporaryName(path), "no temporary remains after any run");
    Check(false, "no file is made but the output and the dependency file");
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
  // -w, --check and --map write nothing, and a failed run leaves the output
  // and the rules byte for byte as they were: each is renamed into place
  // only at a successful end (the fixture holds no output that would be
  // written directly but the FIFO, which holds no bytes).
  std::set<std::string> keys;
  if (!request.answered && !WritesNothing(request) && succeeded) {
    keys.insert(request.output);
    keys.insert(request.dependency);
  }
  keys.erase("");
  // --check and --map leave no file, also when the directives stop them.
  CheckFiles(before, after, keys);
  if (succeeded && keys.count(request.dependency) != 0) {
    CheckDependencyFile(before, after, request);
  }
}

// The fixture and the fuzzed files, laid out afresh.
void LayOut(const std::map<std::string, std::string>& files) {
  MakeFixture();
  for (const auto& [name, bytes] : files) {
    Check(WriteWholeFile(name, bytes), "a fuzzed file is written");
  }
}

// Console text cut into lines, each of which ended in CR LF; false when a
// line ends otherwise.
bool ConsoleLines(const std::string& text, std::vector<std::string>& lines) {
  for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(start, end - start));
    if (lines.back().find('\n') != std::string::npos) return false;
  }
  return true;
}

std::vector<std::string> CheckedConsoleLines(const std::string& text) {
  std::vector<std::string> lines;
  Check(ConsoleLines(text, lines), "every console line ends in CR LF");
  return lines;
}

// Where the kind of a --check finding begins ("brindle: warning: TEXT",
// "brindle: error: TEXT", "FILE:LINE: warning: TEXT" or "FILE:LINE: error:
// TEXT"): the first kind behind a line number; npos when the line is no
// finding.
std::size_t FindingKindAt(const std::string& line) {
  if (line.compare(0, 18, "brindle: warning: ") == 0 ||
      line.compare(0, 16, "brindle: error: ") == 0)
    return 7;
  std::size_t first = std::string::npos;
  for (const char* kind : {": warning: ", ": error: "}) {
    for (std::size_t at = line.find(kind); at != std::string::npos && at < first;
         at = line.find(kind, at + 1)) {
      std::size_t digits = at;
      while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
      if (digits < at && digits > 1 && line[digits - 1] == ':') first = at;
    }
  }
  return first;
}

bool IsFinding(const std::string& line) { return FindingKindAt(line) != std::string::npos; }

// A finding that is an error, not a warning.
bool IsErrorFinding(const std::string& line) {
  std::size_t at = FindingKindAt(line);
  return at != std::string::npos && line.compare(at, 9, ": error: ") == 0;
}

// A finding of where the build would stop: an ASSERT reached, a corrupted stack.
bool IsStopFinding(const std::string& line) {
  return IsErrorFinding(line) && line.find("the build stops here with") != std::string::npos;
}

// The text a finding quotes at its end, the escapes undone: \t, \", \\ and
// \xHH; false when the line ends in no quoted text.
bool QuotedAtEnd(const std::string& line, std::string& text) {
  // The closing quote may follow a blank of the text; every quote inside
  // has a backslash in front, so the opening one is the last after a blank.
  if (line.size() < 3 || line.back() != '"') return false;
  std::size_t open = line.rfind(" \"", line.size() - 3);
  if (open == std::string::npos) return false;
  text.clear();
  for (std::size_t k = open + 2; k + 1 < line.size(); ++k) {
    if (line[k] != '\\') {
      text += line[k];
    } else if (k + 1 < line.size() - 1 && line[k + 1] == 't') {
      text += '\t';
      ++k;
    } else if (k + 3 < line.size() - 1 && line[k + 1] == 'x') {
      text += static_cast<char>(std::stoi(line.substr(k + 2, 2), nullptr, 16));
      k += 3;
    } else if (k + 1 < line.size() - 1) {
      text += line[++k];
    }
  }
  return true;
}

// The message of a stop of the directives as a build shows it (without -q);
// empty when it shows none.
std::string DirectiveStop(const std::string& standardError) {
  std::vector<std::string> lines;
  ConsoleLines(standardError, lines);
  for (const std::string& line : lines) {
    if (line == "Corrupted stack." || line.compare(0, 8, "ASSERT: ") == 0) return line;
  }
  return "";
}

// Whether line counts warnings and errors as "3 warnings and 1 error",
// "1 warning" or "2 errors" do: each number with its word, singular for one.
bool CountsFindings(const std::string& line, std::size_t warnings, std::size_t errors) {
  std::vector<std::string> words;
  for (std::size_t start = 0, end; start <= line.size(); start = end + 1) {
    end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
  }
  auto says = [&words](std::size_t at, std::size_t number, const std::string& word) {
    return words[at] == std::to_string(number) &&
           words[at + 1] == (number == 1 ? word : word + "s");
  };
  if (warnings > 0 && errors > 0)
    return words.size() == 5 && says(0, warnings, "warning") && words[2] == "and" &&
           says(3, errors, "error");
  return words.size() == 2 &&
         (errors == 0 ? says(0, warnings, "warning") : says(0, errors, "error"));
}

// A --check run's standard error: the findings and their count end with LF
// alone, as tools read them, and every other line with CR LF; false when a
// line ends otherwise. A finding shows every name escaped, so it never holds
// a CR of its own.
bool CheckLines(const std::string& text, std::vector<std::string>& lines) {
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) return false;
    std::string line = text.substr(start, end - start);
    bool crLf = !line.empty() && line.back() == '\r';
    if (crLf) line.pop_back();
    bool count = !line.empty() && line[0] >= '0' && line[0] <= '9' &&
                 (line.find(" warning") != std::string::npos ||
                  line.find(" error") != std::string::npos);
    bool forTools = IsFinding(line) || (!crLf && count);
    if (crLf == forTools) return false;
    lines.push_back(line);
  }
  return true;
}

// --check: each finding once; any finding ends the run with status 1, and a
// run that got to "  Done." ends with status 1 only then. The line after
// the findings counts them (the usage text and a message may follow).
void CheckFindings(int status, const Console& console, const Request& request) {
  std::vector<std::string> lines;
  Check(CheckLines(console.err, lines), "a check's findings end with LF, other lines with CR LF");
  std::set<std::string> findings;
  std::size_t warnings = 0, errors = 0, after = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (!IsFinding(line)) continue;
    after = k + 1;
    Check(findings.insert(line).second, "a check prints each finding once");
    Check(std::none_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }),
          "every finding is one line of printable text");
    ++(IsErrorFinding(line) ? errors : warnings);
  }
  Check(findings.empty() || status == 1, "a check that found something ends with status 1");
  Check(
      findings.empty() || (after < lines.size() && CountsFindings(lines[after], warnings, errors)),
      "a check counts its findings after them");
  const std::string done = "  Done.\r\n";
  bool ranToEnd = console.out.size() >= done.size() &&
                  console.out.compare(console.out.size() - done.size(), done.size(), done) == 0;
  Check(!ranToEnd || status == (findings.empty() ? 0 : 1),
        "a check that ran to its end ends with status 1 only when it found something");
  // With --map too, standard output carries the text the run read.
  Check(!request.quiet || request.mapping || console.out.empty(),
        "a quiet check prints nothing on standard output");
}

// Text cut at each line feed; the part after the last one is a line too.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The digits of text from at on; where they stop.
std::size_t DigitsEnd(const std::string& text, std::size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at;
}

// A line that may refer to a line of some file: ":" digits ":", or "line "
// digits " of \"". Every other line is left as it stands.
bool MayReferToALine(const std::string& line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    std::size_t end = DigitsEnd(line, k + 1);
    if (line[k] == ':' && end > k + 1 && end < line.size() && line[end] == ':') return true;
    end = DigitsEnd(line, k + 5);
    if (line.compare(k, 5, "line ") == 0 && end > k + 5 && line.compare(end, 5, " of \"") == 0)
      return true;
  }
  return false;
}

// The output's last name, letter case ignored: every name of the output file
// ends in it, as no links are made here. Empty where the output may be a
// directory (".", "..", SUB), whose names need not end so ("SUB/.").
std::string OutputBaseName(const Request& request) {
  std::string path = request.outputPath;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string base = LowerCase(path.substr(path.find_last_of('/') + 1));
  return base == "." || base == ".." || base == "sub" ? "" : base;
}

// What --map says when the output on disk is not its merge.
const std::string MergeDiffers =
    ": error: the options differ from the build's, or a module has changed since: ";

// A map's standard error that is its report of an output on disk that is not
// its merge: "NAME:LINE: error: ..." ending with LF alone, and nothing else.
// line gets LINE.
bool MergeDiffersReport(const std::string& standardError, std::uint64_t& line) {
  const std::string end = "; nothing is mapped\n";
  std::size_t at = standardError.rfind(MergeDiffers);
  if (at == std::string::npos || standardError.size() < end.size() ||
      standardError.compare(standardError.size() - end.size(), end.size(), end) != 0) {
    return false;
  }
  std::size_t digits = at;
  while (digits > 0 && standardError[digits - 1] >= '0' && standardError[digits - 1] <= '9')
    --digits;
  if (digits == at || digits == 0 || standardError[digits - 1] != ':' || at - digits > 19)
    return false;
  line = std::stoull(standardError.substr(digits, at - digits));
  return true;
}

// --map: a failed run passes its input through as it came; a successful one
// prints nothing on standard error and the input's lines in the same
// number, changing only lines that refer to a line of a file the output
// could be.
void CheckMapped(int status, const Console& console, const std::string& input,
                 const Request& request) {
  std::uint64_t line = 0;
  Check(!MergeDiffersReport(console.err, line) || status == 1,
        "a map whose output on disk is not its merge fails");
  if (status != 0) {
    Check(console.out == input, "a failed map passes its input through as it came");
    return;
  }
  Check(console.err.empty(), "a successful map prints nothing on standard error");
  std::vector<std::string> in = LinesOf(input);
  std::vector<std::string> out = LinesOf(console.out);
  Check(in.size() == out.size(), "a map gives back as many lines as it read");
  std::string base = OutputBaseName(request);
  for (std::size_t k = 0; k < in.size() && k < out.size(); ++k) {
    if (in[k] == out[k]) continue;
    Check(MayReferToALine(in[k]), "a map leaves a line that refers to no line as it stands");
    Check(base.empty() || LowerCase(in[k]).find(base) != std::string::npos,
          "a map leaves a line that refers to no line of the output as it stands");
  }
}

// What every run prints: CR LF line ends on the console (the text of --map
// aside); two of -w, --check and --map fail and change nothing; --check and
// --map as above.
void CheckConsole(int status, const Console& console, const std::string& input,
                  const Request& request, const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
  std::uint64_t line = 0;
  bool differs = request.mapping && MergeDiffersReport(console.err, line);
  if ((!request.checking && !differs) || request.answered) CheckedConsoleLines(console.err);
  if (!request.mapping || request.answered) CheckedConsoleLines(console.out);
  if (request.answered) return;
  if (Excluded(request)) {
    Check(status == 1, "two of -w, --check and --map fail");
    Check(after == before, "two of -w, --check and --map change no file");
  }
  if (request.checking) CheckFindings(status, console, request);
  if (request.mapping) CheckMapped(status, console, input, request);
}

// The arguments with one more in front, where no quote left open can take it in.
std::vector<std::string> InFront(const std::string& first, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), first);
  return arguments;
}

// A run on the files laid out afresh, its files checked as any run's.
int RunAfresh(const std::vector<std::string>& arguments, const std::string& input,
              const std::map<std::string, std::string>& files, Console& console,
              const Request& request) {
  LayOut(files);
  std::map<std::string, std::string> before = RunFiles();
  std::map<std::string, std::string> outsideBefore = Snapshot(Scratch);
  int status = RunWithConsole(arguments, input, console);
  std::map<std::string, std::string> after = RunFiles();
  CheckRun(status, request, before, outsideBefore, after);
  CheckConsole(status, console, input, request, before, after);
  return status;
}

// The output or the dependency file names the fixture's FIFO, however
// reached.
bool WritesIntoAFifo(const Request& request) {
  auto fifo = [](const std::string& key) {
    return key == "pipe" || (key.size() > 5 && key.compare(key.size() - 5, 5, "/pipe") == 0);
  };
  return fifo(request.output) || fifo(request.dependency);
}

// The build checked: after a successful build the check prints on standard
// output what the build printed, and neither a stop nor an error; a build
// that directives stopped is an error of the check.
void CheckBuildByCheck(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& files, int buildStatus,
                       const Console& build) {
  std::vector<std::string> checkArguments = InFront("--check", arguments);
  Request request = RequestOf(checkArguments);
  if (!request.checking || Excluded(request)) return;
  Console console;
  RunAfresh(checkArguments, "", files, console, request);
  std::vector<std::string> lines;
  CheckLines(console.err, lines);
  if (buildStatus == 0) {
    // "  Checking NAME." stands where the build said "  Outputting to NAME.".
    std::string said = console.out;
    std::size_t at = said.find("\r\n  Checking ");
    if (at != std::string::npos) said.replace(at, 13, "\r\n  Outputting to ");
    Check(said == build.out, "after a successful build the check prints what it printed");
    for (const std::string& line : lines) {
      Check(!line.empty() && !IsErrorFinding(line),
            "after a successful build the check shows no stop and no error");
    }
  }
  // Whatever stops a build before its first module is on the command line or
  // at a file to write, and the check names it; a later failure is a stop in
  // a module. A FIFO to write is not tried beforehand.
  if (buildStatus != 0 && !WritesIntoAFifo(request)) {
    Check(std::any_of(lines.begin(), lines.end(), IsErrorFinding),
          "a build that fails is an error of the check, also under -q");
  }
  // The check goes on after a stop, so its first stop is the build's, and
  // any other comes from a later module.
  std::string stop = DirectiveStop(build.err);
  if (buildStatus != 0 && !stop.empty()) {
    std::string first;
    for (const std::string& line : lines) {
      if (first.empty() && IsStopFinding(line)) first = line;
    }
    std::string quoted;
    Check(QuotedAtEnd(first, quoted) && quoted == stop,
          "a build that directives stopped is the first error of the check");
  }
}

// The output a successful build left, its path in the run's directory and
// its bytes; false when it cannot be told which file that is.
bool OutputFile(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after, const Request& request,
                std::string& path, std::string& bytes) {
  if (request.output == request.dependency) return false;
  std::vector<std::string> named;
  std::vector<std::string> changed;
  for (const auto& [entry, held] : after) {
    if (LowerCase(entry) != request.output || held.compare(0, 5, "file ") != 0) continue;
    named.push_back(entry);
    if (before.count(entry) == 0 || before.at(entry) != held) changed.push_back(entry);
  }
  const std::vector<std::string>& found = named.size() == 1 ? named : changed;
  if (found.size() != 1) return false;
  path = found[0];
  bytes = after.at(path).substr(5);
  return true;
}

// A name that GNU references can carry whole: nothing that ends a file name
// or holds a colon.
bool GnuName(const std::string& name) {
  return !name.empty() && name.find_first_of(" \t\r\n\"'`([<,:") == std::string::npos;
}

// An output line as a module line made it: as it stands, commented out (-c)
// or with its comment cut (-s).
bool MadeFrom(const std::string& outputLine, const std::string& moduleLine,
              const Request& request) {
  return outputLine == moduleLine || (request.comment && outputLine == ";" + moduleLine) ||
         (request.small && moduleLine.compare(0, outputLine.size(), outputLine) == 0);
}

// One output line's reference as --map gave it back: "line M of \"PATH\""
// and, for a name GNU references carry, "PATH:M: Error: x", where line M of
// the module at PATH made the output line.
void CheckMappedLine(const std::string& outputLine, const std::string& lineOf,
                     const std::string* gnu, const Request& request) {
  std::size_t digits = DigitsEnd(lineOf, 5);
  Check(lineOf.compare(0, 5, "line ") == 0 && digits > 5 && digits - 5 < 19 &&
            lineOf.compare(digits, 5, " of \"") == 0 && lineOf.size() > digits + 6 &&
            lineOf.back() == '"',
        "a map rewrites each line of the output to a module line");
  std::uint64_t from = std::stoull(lineOf.substr(5, digits - 5));
  std::string path = lineOf.substr(digits + 5, lineOf.size() - digits - 6);
  if (gnu != nullptr) {
    Check(*gnu == path + ":" + std::to_string(from) + ": Error: x",
          "a map rewrites both forms of a reference alike");
  }
  std::string bytes;
  Check(ReadWholeFile(path, bytes), "a map names a module that can be read");
  std::vector<std::string> moduleLines = PlainLines(bytes);
  Check(from >= 1 && from <= moduleLines.size(), "a map names a line the module has");
  Check(MadeFrom(outputLine, moduleLines[from - 1], request),
        "a map names the module line an output line was made from");
}

// A map that may fail only because the build made its output: a module or a
// list file the build passed over as missing has the output's name, and the
// map then finds the output among its inputs. Only a new output can be one.
bool OutputNowAnInput(int status, const Console& console, const std::string& path,
                      const std::map<std::string, std::string>& before) {
  return status == 1 && before.count(path) == 0 &&
         console.err.find("is also an input file.") != std::string::npos;
}

// The files the build found with its output as the build left it.
std::map<std::string, std::string> WithOutput(std::map<std::string, std::string> files,
                                              const std::string& path, const std::string& bytes) {
  files[path] = bytes;
  return files;
}

// The build mapped, on the files as the build left them: every line of the
// output it made (up to a bound) goes back to the module line that made it,
// and a line past its end is left as it stands.
void CheckBuildByMap(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& files, const Request& build,
                     const std::map<std::string, std::string>& before, const std::string& path,
                     const std::string& bytes) {
  const std::string& name = build.outputPath;
  std::vector<std::string> mapArguments = InFront("--map", arguments);
  Request request = RequestOf(mapArguments);
  if (!request.mapping || Excluded(request)) return;
  std::vector<std::string> output = PlainLines(bytes);
  bool gnu = GnuName(name);
  std::vector<std::size_t> asked;
  for (std::size_t k = 1; k <= output.size() && k <= 200; ++k) asked.push_back(k);
  asked.push_back(output.size() + 1);
  std::string input;
  for (std::size_t k : asked) {
    input += "line " + std::to_string(k) + " of \"" + name + "\"\n";
    if (gnu) input += name + ":" + std::to_string(k) + ": Error: x\n";
  }
  Console console;
  int status = RunAfresh(mapArguments, input, WithOutput(files, path, bytes), console, request);
  if (OutputNowAnInput(status, console, path, before)) return;
  Check(status == 0, "after a successful build the map succeeds");
  std::vector<std::string> in = LinesOf(input);
  std::vector<std::string> out = LinesOf(console.out);
  std::size_t step = gnu ? 2 : 1;
  for (std::size_t j = 0; j < asked.size(); ++j) {
    std::size_t at = j * step;
    if (asked[j] > output.size()) {
      for (std::size_t k = at; k < at + step; ++k)
        Check(out[k] == in[k], "a map leaves a line past the output's end as it stands");
      continue;
    }
    CheckMappedLine(output[asked[j] - 1], out[at], gnu ? &out[at + 1] : nullptr, request);
  }
}

// The line of a that holds the first byte where b differs from it, from 1.
std::uint64_t FirstDifferingLine(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return 1 + static_cast<std::uint64_t>(std::count(a.begin(), a.begin() + at, '\n'));
}

// The build's output mapped with one option more, which the build did not
// have: a build with that option is run too, and where its output differs,
// the map names the first line that differs and passes its input through
// byte for byte; where it is the same, the map succeeds.
void CheckMapWithOtherOptions(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& files, const Request& build,
                              const std::map<std::string, std::string>& before,
                              const std::string& path, const std::string& bytes,
                              std::size_t choice) {
  static const char* const OtherOption[] = {"-c", "-s", "-n", "-dPAL"};
  std::vector<std::string> other = InFront(OtherOption[choice % 4], arguments);
  Request otherBuild = RequestOf(other);
  if (!PlainBuild(otherBuild)) return;
  Console built;
  std::string otherBytes;
  if (RunAfresh(other, "", files, built, otherBuild) != 0 || !ReadWholeFile(path, otherBytes))
    return;
  std::vector<std::string> mapArguments = InFront("--map", other);
  Request request = RequestOf(mapArguments);
  if (!request.mapping || Excluded(request)) return;
  const std::string& name = build.outputPath;
  std::string input = "line 1 of \"" + name + "\"\n" + name + ":1: Error: x\n";
  Console console;
  int status = RunAfresh(mapArguments, input, WithOutput(files, path, bytes), console, request);
  if (OutputNowAnInput(status, console, path, before)) return;
  if (otherBytes == bytes) {
    Check(status == 0, "a map whose merge is the output on disk succeeds");
    return;
  }
  Check(status == 1 && console.out == input,
        "a map with options that do not match the output on disk passes its input through "
        "byte for byte");
  std::uint64_t line = 0;
  Check(MergeDiffersReport(console.err, line) && line == FirstDifferingLine(bytes, otherBytes),
        "a map names the first line where the output on disk is not its merge");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> files;
  std::string input;
  if (!Parse(std::string(reinterpret_cast<const char*>(data), size), arguments, files, input))
    return 0;
  if (arguments.size() > 64) return 0;
  EnterScratch();
  LayOut(files);
  std::map<std::string, std::string> before = RunFiles();
  std::map<std::string, std::string> outsideBefore = Snapshot(Scratch);
  Console console;
  int status = RunWithConsole(arguments, input, console);
  std::map<std::string, std::string> after = RunFiles();
  Request request = RequestOf(arguments);
  CheckRun(status, request, before, outsideBefore, after);
  CheckConsole(status, console, input, request, before, after);

  // Every run starts from nothing, whatever ran before it in this process:
  // the same run once more on the same files ends the same way.
  LayOut(files);
  Console again;
  Check(RunWithConsole(arguments, input, again) == status,
        "a second run of the same input ends the same way");
  Check(RunFiles() == after, "a second run of the same input leaves the same files");
  Check(!request.mapping || again.out == console.out,
        "a second map of the same input prints the same");

  if (PlainBuild(request)) {
    CheckBuildByCheck(arguments, files, status, console);
    std::string path, bytes;
    if (status == 0 && !request.outputPath.empty() &&
        OutputFile(before, after, request, path, bytes)) {
      CheckBuildByMap(arguments, files, request, before, path, bytes);
      CheckMapWithOtherOptions(arguments, files, request, before, path, bytes, size);
    }
  }
  return 0;
}
