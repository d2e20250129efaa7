// Runs of the built binary in a current directory that takes no new file
// (read-only, or removed): the existence test writes nothing there, quoted and
// long names are read and written directly, and the temporary-name counter
// walks on as if the temporaries had been made.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support.h"

namespace {

class CurrentDirectory : public ScratchTest {};

const std::string Old = CrLf({"\tOLD"});

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A successful run: status 0, nothing on standard error, "  Done." last.
void ExpectDone(const RunResult& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string done = "  Done.\r\n";
  EXPECT_TRUE(run.out.size() >= done.size() &&
              run.out.compare(run.out.size() - done.size(), done.size(), done) == 0)
      << run.out;
}

// The counter behind a temporary's name ("00123456.TMP"); -1 for other names.
long TemporaryCounter(const std::string& name) {
  if (!IsTemporaryName(name)) return -1;
  return std::strtol(name.substr(0, 8).c_str(), nullptr, 10);
}

// Every file made or removed in a directory while it is watched, in order:
// "+name" for one made, "-name" for one removed, a rename counting as both.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::string& directory)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, directory.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  bool Watching() const { return fd_ >= 0; }

  // The changes since the last call; the kernel queues them as the calls are
  // made, so after a run has ended they are all there.
  std::vector<std::string> Changes() {
    std::vector<std::string> changes;
    alignas(inotify_event) char buffer[8192];
    ssize_t got;
    while (fd_ >= 0 && (got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_Q_OVERFLOW) {
          changes.push_back("<events lost>");
        } else if (event->len > 0) {
          changes.push_back((event->mask & (IN_CREATE | IN_MOVED_TO) ? "+" : "-") +
                            std::string(event->name));
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
    return changes;
  }

 private:
  int fd_;
};

// A run of the built binary in the current directory under strace -f,
// tracing every call that takes a file name; as user nobody when we are
// root. The trace is empty when strace could not follow the binary.
struct TracedRun {
  int status = -1;
  std::string trace;
};

TracedRun RunTraced(const std::string& strace, const std::vector<std::string>& arguments) {
  TracedRun result;
  char logName[] = "/tmp/brindle-trace-XXXXXX";
  int logFd = mkstemp(logName);
  if (logFd < 0) return result;
  close(logFd);
  std::vector<std::string> options = {"-f", "-qq", "-e", "trace=%file", "-o", logName};
  if (geteuid() == 0) options.insert(options.end(), {"-u", "nobody"});
  result.status = RunUnderStrace(strace, options, arguments);
  if (result.status >= 0) ReadWholeFile(logName, result.trace);
  unlink(logName);
  // strace says so when the binary it started went its way untraced.
  if (result.trace.find("execve(\"" BRINDLE_BINARY "\"") == std::string::npos) result.trace.clear();
  return result;
}

// One call from a trace that makes or removes a directory entry.
struct EntryCall {
  std::string call;                // openat, unlink, rename...
  std::vector<std::string> paths;  // the names it was given, unescaped
  bool succeeded = false;
};

std::vector<EntryCall> CallsThatMakeOrRemove(const std::string& trace) {
  const std::vector<std::string> kMakeOrRemove = {
      "creat",     "mkdir",  "mkdirat",  "mknod",     "mknodat", "link",     "linkat", "symlink",
      "symlinkat", "rename", "renameat", "renameat2", "unlink",  "unlinkat", "rmdir"};
  std::vector<EntryCall> calls;
  for (const StraceCall& traced : StraceCalls(trace)) {
    const std::string& line = traced.line;
    EntryCall call;
    call.call = traced.name;
    std::size_t open = line.find('(');
    bool opens = call.call == "open" || call.call == "openat" || call.call == "openat2";
    if (!(opens && line.find("O_CREAT") != std::string::npos)) {
      bool listed = false;
      for (const std::string& other : kMakeOrRemove) listed = listed || call.call == other;
      if (!listed) continue;
    }
    std::size_t result = line.rfind(") = ");
    if (result == std::string::npos) result = line.size();
    call.succeeded = line.compare(result, 5, ") = -") != 0;
    for (std::size_t at = open; at < result; ++at) {
      if (line[at] != '"') continue;
      std::string path;
      for (++at; at < result && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < result) ++at;
        path += line[at];
      }
      call.paths.push_back(path);
    }
    calls.push_back(call);
  }
  return calls;
}

// The temporaries a run tried to create, by their counters in order of trial.
std::vector<long> TemporariesTried(const std::vector<EntryCall>& calls, bool removed) {
  std::vector<long> counters;
  for (const EntryCall& call : calls) {
    bool removes = StartsWith(call.call, "unlink");
    if (removes != removed || call.paths.size() != 1) continue;
    long counter = TemporaryCounter(call.paths[0]);
    if (counter >= 0) counters.push_back(counter);
  }
  return counters;
}

// --- A read-only current directory -------------------------------------------

// The modules, lists and outputs of the read-only directory "ro" beside the
// writable "elsewhere"; the outputs in "ro" exist, hold Old and may be
// written by anybody, since "ro" takes no new file.
void MakeModules(const std::string& directory) {
  WriteFile(directory + "/a.s", CrLf({"\tA"}));
  WriteFile(directory + "/b.s", CrLf({"\tB"}));
  WriteFile(directory + "/longmodulename.s", CrLf({"\tLONG"}));
  WriteFile(directory + "/my module.s", CrLf({"\tQUOTED"}));
  WriteFile(directory + "/list.lst", CrLf({"b.s", "a.s"}));
  WriteFile(directory + "/longlistname.lst", CrLf({"\"my module.s\"", "b.s"}));
}

const char* const kOutputsInPlace[] = {"out.s", "longoutputname.s", "out put.s"};

// Makes dir_/ro (read-only, current) and dir_/elsewhere (writable by all);
// false when user nobody cannot reach them while we are root.
bool EnterReadOnlyDirectory(const std::string& dir) {
  if (!LetNobodyIn(dir)) return false;
  MakeModules("ro");
  for (const char* output : kOutputsInPlace) {
    WriteFile(std::string("ro/") + output, Old);
    EXPECT_EQ(chmod((std::string("ro/") + output).c_str(), 0666), 0);
  }
  EXPECT_EQ(mkdir("elsewhere", 0777), 0);
  EXPECT_EQ(chmod("elsewhere", 0777), 0);
  EXPECT_EQ(chmod("ro", 0555), 0);
  EXPECT_EQ(chdir("ro"), 0);
  return true;
}

struct MergeCase {
  std::string what;
  std::vector<std::string> arguments;
  std::string output;  // the file written, from the current directory
  std::string merged;
};

// Each run, as nobody when we are root, merges into its output and leaves
// the current directory as it was. An output in it starts out holding Old,
// one elsewhere (named by an absolute path) is made by the run.
void ExpectMergedWithoutANewFile(const std::vector<MergeCase>& cases) {
  const std::vector<std::string> before = ListFiles();
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.output[0] == '/') {
      unlink(c.output.c_str());
    } else {
      WriteFile(c.output, Old);
    }
    RunResult run = RunBinary(c.arguments, BecomeNobodyIfRoot);
    ExpectDone(run);
    EXPECT_EQ(ReadFile(c.output), c.merged);
    EXPECT_EQ(ListFiles(), before);
  }
}

// A run whose names are all short needs no temporary at all, so the
// directory taking no new file changes nothing; the output may be there or
// elsewhere (whose path is long, so it too is written directly).
TEST_F(CurrentDirectory, ReadOnlyCurrentDirectoryWithShortNames) {
  if (!EnterReadOnlyDirectory(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  const std::string game = dir_ + "/elsewhere/game.s";
  ExpectMergedWithoutANewFile({
      {"modules", {"-oout.s", "a.s", "b.s"}, "out.s", CrLf({"\tA", "\tB"})},
      {"a missing module", {"-oout.s", "a.s", "missing.s", "b.s"}, "out.s", CrLf({"\tA", "\tB"})},
      {"a list", {"-oout.s", "-llist.lst"}, "out.s", CrLf({"\tB", "\tA"})},
      {"the output elsewhere",
       {"-o" + game, "a.s", "missing.s", "b.s"},
       game,
       CrLf({"\tA", "\tB"})},
  });
}

TEST_F(CurrentDirectory, ReadOnlyCurrentDirectoryWithLongNames) {
  if (!EnterReadOnlyDirectory(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  ExpectMergedWithoutANewFile({
      {"a long output", {"-olongoutputname.s", "a.s"}, "longoutputname.s", CrLf({"\tA"})},
      {"a quoted output", {"-o\"out put.s\"", "a.s"}, "out put.s", CrLf({"\tA"})},
      {"a long module", {"-oout.s", "longmodulename.s", "a.s"}, "out.s", CrLf({"\tLONG", "\tA"})},
      {"a quoted module",
       {"-oout.s", "\"my module.s\"", "b.s"},
       "out.s",
       CrLf({"\tQUOTED", "\tB"})},
      {"a long list", {"-oout.s", "-llonglistname.lst"}, "out.s", CrLf({"\tQUOTED", "\tB"})},
      {"a missing long module", {"-oout.s", "missingmodulename.s", "a.s"}, "out.s", CrLf({"\tA"})},
      {"long names only",
       {"-olongoutputname.s", "longmodulename.s", "-llonglistname.lst"},
       "longoutputname.s",
       CrLf({"\tLONG", "\tQUOTED", "\tB"})},
  });
}

// --- A removed current directory ----------------------------------------------

// A directory under /tmp whose name is short, so names under it need no
// temporary; removed with all it holds at the end.
class ShortDirectory {
 public:
  ShortDirectory() {
    char pattern[] = "/tmp/bXXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ShortDirectory() {
    if (!path_.empty()) RemoveTree(path_);
  }
  ShortDirectory(const ShortDirectory&) = delete;
  ShortDirectory& operator=(const ShortDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Fills base, then makes base/gone the current directory and removes it:
// not even root can make a file in it.
void EnterRemovedDirectory(const std::string& base) {
  MakeModules(base);
  for (const char* output : {"out.s", "longoutputname.s"}) WriteFile(base + "/" + output, Old);
  WriteFile(base + "/up.lst", CrLf({"..\\b.s", base + "/a.s"}));
  ASSERT_EQ(mkdir((base + "/gone").c_str(), 0755), 0);
  ASSERT_EQ(chdir((base + "/gone").c_str()), 0);
  ASSERT_EQ(rmdir((base + "/gone").c_str()), 0);
}

// The existence test makes no file, so short names work from a removed
// directory, by absolute paths and by ".." alike.
TEST_F(CurrentDirectory, RemovedCurrentDirectoryWithShortNames) {
  ShortDirectory base;
  ASSERT_FALSE(base.path().empty());
  const std::string& b = base.path();
  EnterRemovedDirectory(b);
  const std::vector<std::string> files = ListFiles(b);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string merged;
  };
  const Case kCases[] = {
      {"absolute paths",
       {"-o" + b + "/out.s", b + "/a.s", b + "/missing.s", b + "/b.s"},
       CrLf({"\tA", "\tB"})},
      {"paths through ..",
       {"-o..\\out.s", "..\\b.s", "../missing.s", "../a.s"},
       CrLf({"\tB", "\tA"})},
      {"a list",
       {"-o" + b + "/out.s", "-l" + b + "/up.lst", "../a.s"},
       CrLf({"\tA", "\tB", "\tA"})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(b + "/out.s", Old);
    RunResult run = RunBinary(c.arguments);
    ExpectDone(run);
    EXPECT_EQ(ReadFile(b + "/out.s"), c.merged);
    EXPECT_EQ(ListFiles(b), files);
  }
}

// Quoted and long names need no temporary in the current directory: modules
// and lists are read directly, and an output's temporary is made beside it.
// Only an output named relative to the removed directory cannot be made, and
// that stops the run at the open, before any module is read.
TEST_F(CurrentDirectory, RemovedCurrentDirectoryWithLongNames) {
  ShortDirectory base;
  ASSERT_FALSE(base.path().empty());
  const std::string& b = base.path();
  EnterRemovedDirectory(b);
  WriteFile(b + "/longlistofpaths.lst", CrLf({"\"" + b + "/my module.s\"", b + "/b.s"}));
  const std::vector<std::string> files = ListFiles(b);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;  // the file written
    std::string merged;
  };
  const Case kCases[] = {
      {"a long output",
       {"-o" + b + "/longoutputname.s", b + "/a.s"},
       "longoutputname.s",
       CrLf({"\tA"})},
      {"a quoted output", {"-o\"" + b + "/out.s\"", b + "/a.s"}, "out.s", CrLf({"\tA"})},
      {"a long list",
       {"-o" + b + "/out.s", "-l" + b + "/longlistofpaths.lst"},
       "out.s",
       CrLf({"\tQUOTED", "\tB"})},
      {"a long module",
       {"-o" + b + "/out.s", b + "/a.s", b + "/longmodulename.s"},
       "out.s",
       CrLf({"\tA", "\tLONG"})},
      {"a quoted module",
       {"-o" + b + "/out.s", "\"" + b + "/my module.s\""},
       "out.s",
       CrLf({"\tQUOTED"})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(b + "/" + c.output, Old);
    RunResult run = RunBinary(c.arguments);
    ExpectDone(run);
    EXPECT_EQ(ReadFile(b + "/" + c.output), c.merged);
    EXPECT_EQ(ListFiles(b), files);
  }
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "an output in the removed directory -q"
                       : "an output in the removed directory");
    std::vector<std::string> arguments = {"-olongoutputname.s", b + "/a.s"};
    if (quiet) arguments.push_back("-q");
    RunResult run = RunBinary(arguments);
    EXPECT_EQ(ExpectFatalStop(run, quiet),
              "Cannot create longoutputname.s: No such file or directory.");
    EXPECT_EQ(ListFiles(b), files);
  }
}

// --- The existence test and the counter ---------------------------------------

// The arguments of the counter runs below and the steps of their counter:
//   the long list, read directly (the name its copy once took, step 1), its
//   existence test (2);
//   the existence of the five names gathered (3 to 7, the missing one too);
//   the output's temporary (8), the one file a run of them makes;
//   a.s (9); "my module.s" (10 and 11); "MY MODULE.S" from the list (12 and
//   13); B.S (14).
const std::vector<std::string> kCounterArguments = {
    "-olongoutputname.s", "-llonglistname.lst", "a.s", "\"my module.s\"", "missingmodulename.s"};
const std::string kCounterMerge = CrLf({"\tA", "\tQUOTED", "\tQUOTED", "\tB"});
constexpr long kOutputStep = 8;

// The counter behind the output's temporary lies kOutputStep steps past the
// seed, which the run took from the clock between earliest and latest; the
// run rounds hundredths, we cut them.
void ExpectOutputStep(long counter, long earliest, long latest) {
  if (latest < earliest) return;  // midnight came between
  EXPECT_GE(counter - kOutputStep, earliest);
  EXPECT_LE(counter - kOutputStep, latest + 1);
}

// In a writable directory the one temporary is the output's, made under the
// name the counter reaches after the reads and existence tests before it,
// and renamed to the output at the end.
TEST_F(CurrentDirectory, WritableCurrentDirectoryMakesOnlyTheOutputsTemporary) {
  MakeModules(".");
  DirectoryWatch watch(dir_);
  if (!watch.Watching()) GTEST_SKIP() << "inotify is not available";
  const std::vector<std::string> before = ListFiles();

  const long earliest = HundredthsSinceMidnightNow();
  RunResult run = RunBinary(kCounterArguments);
  const long latest = HundredthsSinceMidnightNow();

  ExpectDone(run);
  EXPECT_EQ(ReadFile("longoutputname.s"), kCounterMerge);
  std::vector<std::string> changes = watch.Changes();
  ASSERT_EQ(changes.size(), 3u) << changes.size();
  const long counter = TemporaryCounter(changes[0].substr(1));
  ASSERT_GE(counter, 0) << changes[0];
  EXPECT_EQ(changes, (std::vector<std::string>{"+" + changes[0].substr(1),
                                               "-" + changes[0].substr(1), "+longoutputname.s"}))
      << "made, then renamed to the output";
  ExpectOutputStep(counter, earliest, latest);
  std::vector<std::string> after = before;
  after.push_back("longoutputname.s");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(ListFiles(), after);
}

// The same run in a read-only directory tries the very name the writable one
// made, step for step, and writes the output in place directly instead.
TEST_F(CurrentDirectory, ReadOnlyCurrentDirectoryAdvancesTheCounterAsIfTemporariesWereMade) {
  std::string why;
  std::string strace = FindStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  if (!LetNobodyIn(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  for (const char* directory : {"rw", "ro"}) {
    MakeModules(directory);
    WriteFile(std::string(directory) + "/longoutputname.s", Old);
    ASSERT_EQ(chmod((std::string(directory) + "/longoutputname.s").c_str(), 0666), 0);
  }
  ASSERT_EQ(chmod("rw", 0777), 0);
  ASSERT_EQ(chmod("ro", 0555), 0);

  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    ASSERT_EQ(chdir((dir_ + (writable ? "/rw" : "/ro")).c_str()), 0);
    const std::vector<std::string> before = ListFiles();
    const long earliest = HundredthsSinceMidnightNow();
    TracedRun run = RunTraced(strace, kCounterArguments);
    const long latest = HundredthsSinceMidnightNow();
    if (run.trace.empty()) GTEST_SKIP() << "strace cannot follow the binary here";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile("longoutputname.s"), kCounterMerge);
    EXPECT_EQ(ListFiles(), before);

    std::vector<EntryCall> calls = CallsThatMakeOrRemove(run.trace);
    std::vector<long> made = TemporariesTried(calls, false);
    ASSERT_EQ(made.size(), 1u) << run.trace;
    ExpectOutputStep(made[0], earliest, latest);
    for (const EntryCall& call : calls) {
      if (TemporaryCounter(call.paths.empty() ? "" : call.paths[0]) < 0) continue;
      EXPECT_EQ(call.succeeded, writable) << call.call << " " << call.paths[0];
    }
    // The output belongs to root, whose ownership nobody cannot give a
    // temporary: its bytes are written through it instead.
    EXPECT_EQ(TemporariesTried(calls, true), writable ? made : std::vector<long>{})
        << "its bytes written in place, then removed";
  }
}

// The names of every file made or removed in the current directory (named
// relative to it, or by a path through it) in a trace.
std::vector<std::string> EntriesMadeOrRemovedIn(const std::string& directory,
                                                const std::string& trace) {
  std::vector<std::string> entries;
  for (const EntryCall& call : CallsThatMakeOrRemove(trace)) {
    for (const std::string& path : call.paths) {
      if (path.empty() || path[0] != '/' || StartsWith(path, directory + "/")) {
        entries.push_back(call.call + " " + path);
      }
    }
  }
  return entries;
}

// The existence tests of present and missing modules and of a list make no
// file in the current directory, not even for a moment: a watch on it sees
// no change, and strace, where it can follow the binary, no call that makes
// or removes an entry in it. The output, short-named, goes to another
// directory, so the run has no file of its own to make there either.
TEST_F(CurrentDirectory, ExistenceTestsCreateNoFile) {
  MakeModules("run");
  ASSERT_EQ(mkdir("other", 0777), 0);
  ASSERT_EQ(chmod("other", 0777), 0);
  ASSERT_EQ(chdir("run"), 0);
  const std::vector<std::string> before = ListFiles();
  DirectoryWatch watch(dir_ + "/run");
  const std::vector<std::string> arguments = {"-o..\\other\\out.s", "a.s", "missing.s",
                                              "-llist.lst",         "b.s", "gone.s"};
  std::string why;
  const std::string strace = FindStrace(why);
  TracedRun traced;
  if (!strace.empty() && LetNobodyIn(dir_)) traced = RunTraced(strace, arguments);
  if (traced.trace.empty()) {
    ExpectDone(RunBinary(arguments));
  } else {
    EXPECT_EQ(traced.status, 0);
    std::vector<std::string> here;
    for (const std::string& entry : EntriesMadeOrRemovedIn(dir_ + "/run", traced.trace)) {
      if (entry.find(" ../") == std::string::npos) here.push_back(entry);
    }
    EXPECT_EQ(here, std::vector<std::string>{}) << traced.trace;
  }
  EXPECT_EQ(ReadFile("../other/out.s"), CrLf({"\tA", "\tB", "\tB", "\tA"}));
  EXPECT_EQ(ListFiles(), before);
  if (watch.Watching()) {
    EXPECT_EQ(watch.Changes(), std::vector<std::string>{});
  }
}

}  // namespace
