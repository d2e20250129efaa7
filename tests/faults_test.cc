// End-to-end runs of the built binary where the file system refuses, where
// names hold shell metacharacters, and where files look like temporaries.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support.h"

extern char** environ;

namespace {

class Faults : public ScratchTest {};

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool MentionsName(const std::string& text, const std::string& name) {
  return LowerCase(text).find(LowerCase(name)) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A fatal stop prints an empty line and one line naming the reason, on
// standard error, also in quiet mode; the run ends with status 1 and without
// "  Done.". Returns the reason.
std::string ExpectFatalStop(const RunResult& run, bool quiet) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("  Done."), std::string::npos) << run.out;
  if (quiet) {
    EXPECT_EQ(run.out, "");
  }
  if (run.err.size() < 5 || run.err.compare(0, 2, "\r\n") != 0 || !EndsWith(run.err, "\r\n")) {
    ADD_FAILURE() << "not an empty line and a reason: " << run.err;
    return "";
  }
  std::string reason = run.err.substr(2, run.err.size() - 4);
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << "one line only: " << run.err;
  return reason;
}

// A temporary name: eight digits and ".TMP", in any letter case.
bool IsTemporaryName(const std::string& name) {
  if (name.size() != 12 || LowerCase(name.substr(8)) != ".tmp") return false;
  for (std::size_t k = 0; k < 8; ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
  }
  return true;
}

// The temporaries in the current directory.
std::vector<std::string> Temporaries() {
  std::vector<std::string> names;
  for (const std::string& name : ListFiles()) {
    if (IsTemporaryName(name)) names.push_back(name);
  }
  return names;
}

std::string TemporaryName(long counter, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%08ld%s", counter, extension);
  return name;
}

// The counter value a run started now would be seeded with.
long HundredthsSinceMidnightNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100 +
         now.tv_nsec / 10000000L;
}

TEST_F(Faults, OutputThatCannotBeWrittenStopsTheRun) {
  WriteFile("a.s", CrLf({"\tNOP"}));
  ASSERT_EQ(mkdir("dir.s", 0755), 0);
  struct Case {
    const char* output;
    const char* named;  // what the reason must name
  };
  const Case kCases[] = {
      {"-ono/out.s", "no/out.s"},  // its directory does not exist
      {"-o\\dev\\full", "full"},   // every write finds the disk full
      {"-odir.s", "dir.s"},        // a directory cannot be written
  };
  for (const Case& c : kCases) {
    for (bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(c.output) + (quiet ? " -q" : ""));
      std::vector<std::string> arguments = {c.output, "a.s"};
      if (quiet) arguments.push_back("-q");
      RunResult run = RunBinary(arguments);
      EXPECT_TRUE(MentionsName(ExpectFatalStop(run, quiet), c.named)) << run.err;
      EXPECT_EQ(ListFiles(), (std::vector<std::string>{"a.s", "dir.s"}));
      EXPECT_EQ(ListFiles("dir.s"), std::vector<std::string>{});
    }
  }
}

TEST_F(Faults, UnreadableInputStopsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  WriteFile("a.s", CrLf({"\tNOP"}));
  WriteFile("locked.s", CrLf({"\tLOCKED"}));
  WriteFile("lockedmodulename.s", CrLf({"\tLOCKED"}));
  WriteFile("locked.lst", CrLf({"a.s"}));
  for (const char* name : {"locked.s", "lockedmodulename.s", "locked.lst"}) {
    ASSERT_EQ(chmod(name, 0), 0);
  }
  struct Case {
    const char* input;
    const char* named;
  };
  const Case kCases[] = {
      {"locked.s", "locked.s"},                      // a module
      {"-llocked.lst", "locked.lst"},                // a list file
      {"lockedmodulename.s", "lockedmodulename.s"},  // a module read through a temporary
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    RunResult run = RunBinary({"-oout.s", "a.s", c.input});
    EXPECT_TRUE(MentionsName(ExpectFatalStop(run, false), c.named)) << run.err;
    unlink("out.s");
    for (const std::string& name : Temporaries()) unlink(name.c_str());
  }
}

TEST_F(Faults, ShellMetacharactersAreJustPartsOfNames) {
  // Short names are opened directly, the ones with blanks through temporaries.
  const std::vector<std::string> modules = {
      "a;b&c|d.s",
      "$(id)>e.s",
      "`id`<$f.s",
      "x; touch pwned & echo | cat > y $(touch pwned) `touch pwned`.s",
  };
  const std::string output = "o;u&t|p.s";
  std::vector<std::string> arguments = {"-o" + output};
  std::string merged;
  for (const std::string& name : modules) {
    WriteFile(name, CrLf({"\tFROM " + name}));
    arguments.push_back(name);
    merged += CrLf({"\tFROM " + name});
  }
  RunResult run = RunBinary(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(output), merged);
  // Only the named files: nothing was run, so no "pwned" and no "y".
  std::vector<std::string> expected = modules;
  expected.push_back(output);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFiles(), expected);
}

TEST_F(Faults, DirectoryOrFifoNamedAsInputCountsAsMissing) {
  WriteFile("a.s", CrLf({"\tNOP"}));
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("longdirectoryname", 0755), 0);
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  ASSERT_EQ(mkfifo("longpipename", 0644), 0);
  const char* const kInputs[] = {
      "sub",   "longdirectoryname",   "pipe",   "longpipename",    // as modules
      "-lsub", "-llongdirectoryname", "-lpipe", "-llongpipename",  // as list files
  };
  const std::vector<std::string> before = ListFiles();
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    RunResult run = RunBinary({"-oout.s", input, "a.s"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  Processing 1 input file(s).\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile("out.s"), CrLf({"\tNOP"}));
    unlink("out.s");
    EXPECT_EQ(ListFiles(), before);
  }
  RunResult alone = RunBinary({"-oout.s", "pipe"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_TRUE(EndsWith(alone.err, "\r\nUnable to find at least one file.\r\n")) << alone.err;
}

TEST_F(Faults, FilesNamedLikeTemporariesAreNeverTouched) {
  // Every name the run could pick from the clock's seed on is taken, in
  // either letter case, besides a few far away from it.
  std::map<std::string, std::string> bystanders;
  long seed = HundredthsSinceMidnightNow();
  for (long counter = seed - 100; counter < seed + 2000; ++counter) {
    if (counter < 0) continue;
    std::string name = TemporaryName(counter, counter % 2 ? ".TMP" : ".tmp");
    bystanders[name] = "not ours: " + name + "\r\n";
  }
  bystanders["00000001.TMP"] = "one\r\n";
  bystanders["12345678.tmp"] = "many\r\n";
  for (const auto& [name, bytes] : bystanders) WriteFile(name, bytes);
  WriteFile("my module.s", CrLf({"\tQUOTED"}));
  WriteFile("longmodulename.s", CrLf({"\tLONG"}));
  WriteFile("longlistname.lst", CrLf({"\"my module.s\""}));

  RunResult run = RunBinary({"-olongoutputname.s", "longmodulename.s", "-llonglistname.lst"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("longoutputname.s"), CrLf({"\tLONG", "\tQUOTED"}));
  std::vector<std::string> unexpected;
  for (const std::string& name : Temporaries()) {
    if (bystanders.count(name) == 0) unexpected.push_back(name);
  }
  EXPECT_EQ(unexpected, std::vector<std::string>{}) << "temporaries left behind";
  for (const auto& [name, bytes] : bystanders) {
    ASSERT_EQ(ReadFile(name), bytes) << name;
  }
  EXPECT_EQ(ListFiles().size(), bystanders.size() + 4);
}

TEST_F(Faults, FailedCopyBackKeepsTheTemporary) {
  WriteFile("a.s", CrLf({"\tNOP"}));
  ASSERT_EQ(mkdir("longoutputname.s", 0755), 0);
  struct Case {
    const char* output;
    const char* named;
  };
  const Case kCases[] = {
      {"-olongoutputname.s", "longoutputname.s"},                  // the long name is a directory
      {"-onowhere/longoutputname.s", "nowhere/longoutputname.s"},  // its directory is missing
      {"-o\"/dev/full\"", "/dev/full"},  // quoted, so it goes through a temporary
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.output);
    RunResult run = RunBinary({c.output, "a.s"});
    std::string reason = ExpectFatalStop(run, false);
    std::vector<std::string> temporaries = Temporaries();
    ASSERT_EQ(temporaries.size(), 1u) << "exactly the output's temporary is kept";
    EXPECT_EQ(ReadFile(temporaries[0]), CrLf({"\tNOP"}));
    EXPECT_TRUE(MentionsName(reason, temporaries[0])) << reason;
    EXPECT_TRUE(MentionsName(reason, c.named)) << reason;
    EXPECT_EQ(ListFiles().size(), 3u);
    EXPECT_EQ(ListFiles("longoutputname.s"), std::vector<std::string>{});
    unlink(temporaries[0].c_str());
  }
}

// A run that fails after writing through a temporary leaves the lines in the
// temporary and the named output as it was.
TEST_F(Faults, FailedRunKeepsTheOutputTemporaryAndTheNamedFile) {
  const std::string old = CrLf({"\tOLD"});
  WriteFile("longoutputname.s", old);
  WriteFile("a.s", CrLf({"\tWRITTEN", ";#ENDIF", ";#ENDIF", "\tNEVER"}));
  RunResult run = RunBinary({"-olongoutputname.s", "a.s"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Corrupted stack.\r\n");
  EXPECT_EQ(ReadFile("longoutputname.s"), old);
  std::vector<std::string> temporaries = Temporaries();
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(ReadFile(temporaries[0]), CrLf({"\tWRITTEN"}));
  EXPECT_EQ(ListFiles().size(), 3u);
}

}  // namespace

// A console reader that has gone away (brindle ... | head -1) does not end
// the run: the merged file is still written whole.
TEST_F(Faults, ConsoleReaderGoneAwayDoesNotStopTheMerge) {
  WriteFile("a.s", "A\r\n");
  int console[2];
  ASSERT_EQ(pipe(console), 0);
  close(console[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, console[1], 1);
  posix_spawn_file_actions_adddup2(&actions, console[1], 2);
  std::string program = BRINDLE_BINARY, output = "-oout.s", input = "a.s";
  char* argv[] = {program.data(), output.data(), input.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  close(console[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile("out.s"), "A\r\n");
}
