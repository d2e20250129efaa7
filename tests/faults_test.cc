// End-to-end runs of the built binary where the file system refuses, where
// names hold shell metacharacters, and where files look like temporaries.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "fuzz_support.h"
#include "support.h"

extern char** environ;

namespace {

class Faults : public ScratchTest {};

bool MentionsName(const std::string& text, const std::string& name) {
  return LowerCase(text).find(LowerCase(name)) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
      {"-o\"/dev/full\"", "full"},  // quoted: a device gets no temporary either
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
  if (!LetNobodyIn(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary or " << dir_;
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
      {"lockedmodulename.s", "lockedmodulename.s"},  // a long-named module, read directly
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    RunResult run = RunBinary({"-oout.s", "a.s", c.input}, BecomeNobodyIfRoot);
    EXPECT_TRUE(MentionsName(ExpectFatalStop(run, false), c.named)) << run.err;
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    unlink("out.s");
  }
}

// A run whose names are full of shell metacharacters, in a directory "run"
// beside a bystander file: the modules, the arguments and the merge expected.
struct ShellNamesRun {
  std::vector<std::string> files;  // every file in "run" before the run
  std::vector<std::string> arguments;
  std::string output;
  std::string merged;
};

ShellNamesRun MakeShellNamesRun() {
  ShellNamesRun run;
  WriteFile("bystander.s", CrLf({"\tBYSTANDER"}));
  mkdir("run", 0755);
  EXPECT_EQ(chdir("run"), 0);
  // Short names are opened directly, the ones with blanks through temporaries.
  const std::vector<std::string> modules = {
      "a;b&c|d.s",
      "$(id)>e.s",
      "`id`<$f.s",
      "x; touch pwned & echo | cat > y $(touch pwned) `touch pwned`.s",
      "quoted name; rm -f *.s",  // typed in double quotes
      "a..b; ..&.s",             // named in the list file, in double quotes
  };
  const std::string list = "|l>ist`id`.lst";
  run.output = "o;u&t|p $(touch pwned).s";
  run.arguments = {"-o" + run.output, "-l" + list};
  for (const std::string& name : modules) {
    WriteFile(name, CrLf({"\tFROM " + name}));
    run.files.push_back(name);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    run.arguments.push_back(modules[k]);
    run.merged += CrLf({"\tFROM " + modules[k]});
  }
  run.arguments.push_back("\"" + modules[4] + "\"");
  run.merged += CrLf({"\tFROM " + modules[4]});
  // A name that climbs out of "run" only reads what it names.
  run.arguments.push_back("..\\bystander.s");
  run.merged += CrLf({"\tBYSTANDER"});
  // The list's entries come after every bare name.
  WriteFile(list, CrLf({"\"" + modules[5] + "\""}));
  run.files.push_back(list);
  run.merged += CrLf({"\tFROM " + modules[5]});
  std::sort(run.files.begin(), run.files.end());
  return run;
}

// Only the named output is new, the bystander is as it was, nothing else is
// made ("pwned", "y"), and the merge is right.
void ExpectOnlyTheOutput(const ShellNamesRun& run) {
  std::vector<std::string> expected = run.files;
  expected.push_back(run.output);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFiles(), expected);
  EXPECT_EQ(ListFiles(".."), (std::vector<std::string>{"bystander.s", "run"}));
  EXPECT_EQ(ReadFile("../bystander.s"), CrLf({"\tBYSTANDER"}));
  EXPECT_EQ(ReadFile(run.output), run.merged);
  unlink(run.output.c_str());
}

TEST_F(Faults, ShellMetacharactersAreJustPartsOfNames) {
  ShellNamesRun names = MakeShellNamesRun();
  RunResult run = RunBinary(names.arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectOnlyTheOutput(names);
}

// The system calls that start another program, or another process for one.
#if defined(__x86_64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_AARCH64;
#elif defined(__s390x__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_S390X;
#else
constexpr std::uint32_t AuditArch = 0;  // the seccomp check is skipped
#endif
const long kStartingCalls[] = {
    __NR_execve, __NR_execveat, __NR_clone,
#ifdef __NR_clone3
    __NR_clone3,
#endif
#ifdef __NR_fork
    __NR_fork,   __NR_vfork,
#endif
};

// From here on this process is killed by SIGSYS if it starts anything.
bool ForbidStartingPrograms() {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (long call : kStartingCalls) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Two checks that need nothing installed and one that uses strace when it
// is there: the run itself in a child process that the kernel kills as soon
// as it starts anything, and the built binary under strace -f, which must
// show no program started but brindle itself.
TEST_F(Faults, NoOtherProgramStartsWhateverTheNames) {
  ShellNamesRun names = MakeShellNamesRun();
  if (AuditArch == 0) GTEST_SKIP() << "no seccomp check written for this processor";

  pid_t child = fork();
  if (child == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1), dup2(quiet, 2);
    if (!ForbidStartingPrograms()) _exit(errno == EINVAL ? 124 : 125);
    _exit(RunBrindle(names.arguments));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
    GTEST_SKIP() << "no seccomp filter is taken here (qemu-user refuses a guest's filter)";
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
      << "the run tried to start another process";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_NE(WEXITSTATUS(status), 125) << "seccomp filter refused";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectOnlyTheOutput(names);

  std::string why;
  std::string strace = FindStrace(why);
  if (strace.empty()) GTEST_SKIP() << why << "; the seccomp check ran";
  std::string log = dir_ + "/strace.log";
  status = RunUnderStrace(strace, {"-f", "-qq", "-e", "trace=execve,execveat", "-o", log},
                          names.arguments);
  EXPECT_EQ(status, 0) << ReadFile(log);
  std::string traced = ReadFile(log);
  unlink(log.c_str());
  std::size_t started = 0;
  for (std::size_t at = traced.find("execve"); at != std::string::npos;
       at = traced.find("execve", at + 1)) {
    ++started;
  }
  EXPECT_EQ(started, 1u) << traced;
  EXPECT_NE(traced.find("execve(\"" BRINDLE_BINARY "\""), std::string::npos) << traced;
  ExpectOnlyTheOutput(names);
}

TEST_F(Faults, DirectoryFifoOrDeviceNamedAsInputCountsAsMissing) {
  WriteFile("a.s", CrLf({"\tNOP"}));
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("longdirectoryname", 0755), 0);
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  ASSERT_EQ(mkfifo("longpipename", 0644), 0);
  const char* const kInputs[] = {
      "sub",           "longdirectoryname",
      "pipe",          "longpipename",  // as modules
      "-lsub",         "-llongdirectoryname",
      "-lpipe",        "-llongpipename",  // as list files
      "/dev/zero",     "-l/dev/zero",
      "\\DEV\\NULL",   "-l\\DEV\\NULL",    // devices, never read
      "\"/dev/zero\"", "-l\"/dev/zero\"",  // ... nor copied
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

// A FIFO as the output is written directly, while a program reads it; with
// none reading, the run stops at once rather than wait, and says why.
TEST_F(Faults, FifoOutputIsWrittenOnlyWhileAProgramReadsIt) {
  WriteFile("a.s", CrLf({"\tNOP"}));
  ASSERT_EQ(mkfifo("merged_output_pipe", 0644), 0);
  RunResult alone = RunBinary({"-omerged_output_pipe", "-v", "a.s"});
  EXPECT_EQ(ExpectFatalStop(alone, false),
            "Cannot create merged_output_pipe: no program is reading this FIFO.");
  EXPECT_EQ(alone.out.find("lines read"), std::string::npos) << "no module was read";
  int reader = open("merged_output_pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult read = RunBinary({"-omerged_output_pipe", "-q", "a.s"});
  EXPECT_EQ(read.status, 0) << read.err;
  char bytes[64] = {};
  EXPECT_EQ(::read(reader, bytes, sizeof bytes), 6);
  EXPECT_EQ(std::string(bytes), CrLf({"\tNOP"}));
  close(reader);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"a.s", "merged_output_pipe"}));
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

// When the merge cannot take the output's place at the end (here strace
// makes the system refuse), the temporary is kept beside the output: it
// holds the only complete merge, and the stop names both files.
TEST_F(Faults, FailedCopyBackKeepsTheTemporary) {
  std::string why;
  std::string strace = FindStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  WriteFile("a.s", CrLf({"\tNOP"}));
  struct Case {
    const char* what;
    std::vector<std::string> refused;  // the calls made to fail, and how
    bool outputThere;
  };
  const Case kCases[] = {
      {"a new output, renamed", {"rename:error=EXDEV"}, false},
      // the system refuses the rename over it, so its bytes are written through
      {"an existing output, written in place",
       {"rename:error=EXDEV", "copy_file_range:error=ENOSPC"},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    mkdir("sub", 0755);
    if (c.outputThere) WriteFile("sub/longoutputname.s", CrLf({"\tOLD"}));
    std::vector<std::string> words = {"-f", "-qq", "-o", "/dev/null"};
    for (const std::string& refused : c.refused) {
      words.push_back("-e");
      words.push_back("inject=" + refused);
    }
    words.insert(words.end(), {BRINDLE_BINARY, "-osub/longoutputname.s", "a.s"});
    RunResult run =
        RunProgram(strace, words, [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); });
    if (run.status == 0 && run.err.empty()) GTEST_SKIP() << "strace cannot inject " << c.refused[0];
    std::string reason = ExpectFatalStop(run, false);
    std::vector<std::string> temporaries;
    for (const std::string& name : ListFiles("sub")) {
      if (IsTemporaryName(name)) temporaries.push_back(name);
    }
    ASSERT_EQ(temporaries.size(), 1u) << "exactly the output's temporary is kept";
    EXPECT_EQ(ReadFile("sub/" + temporaries[0]), CrLf({"\tNOP"}));
    EXPECT_EQ(reason, "Cannot copy sub/" + temporaries[0] + " to sub/longoutputname.s: " +
                          std::strerror(c.outputThere ? ENOSPC : EXDEV) + ".");
    EXPECT_EQ(ReadFile("sub/longoutputname.s"), c.outputThere ? CrLf({"\tOLD"}) : "<missing>");
    EXPECT_EQ(Temporaries(), std::vector<std::string>{}) << "nothing in the current directory";
    RemoveTree("sub");
  }
}

// Eight runs started together in one directory, all on the temporary path
// (long names): seeded from the same clock, their counters walk over the
// same names, and exclusive creation must keep each run to its own.
TEST_F(Faults, EightRunsAtOnceInOneDirectoryKeepToTheirOwnTemporaries) {
  constexpr int Runs = 8, Modules = 10, Rounds = 3;
  std::vector<std::vector<std::string>> arguments(Runs);
  std::vector<std::string> expected(Runs);
  for (int k = 0; k < Runs; ++k) {
    std::string run = std::to_string(k);
    arguments[k] = {"-olongoutputname" + run + ".s", "-dRUN" + run,
                    "-llonglistname" + run + ".lst"};
    // Half the modules are named in the list, which is read through a
    // temporary too; they come after the bare names.
    std::string list, bare, listed;
    for (int j = 0; j < Modules; ++j) {
      std::string module = run + std::to_string(j);
      std::string name = "longmodulename" + module + ".s";
      WriteFile(name, CrLf({"\tMODULE " + module, ";#IFDEF RUN" + run, "\tMINE", ";#ELSE",
                            "\tNOT MINE", ";#ENDIF"}));
      if (j % 2 == 0) {
        arguments[k].push_back(name);
        bare += CrLf({"\tMODULE " + module, "\tMINE"});
      } else {
        list += CrLf({name});
        listed += CrLf({"\tMODULE " + module, "\tMINE"});
      }
    }
    WriteFile("longlistname" + run + ".lst", list);
    expected[k] = bare + listed;
  }
  const std::vector<std::string> inputs = ListFiles();

  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pid_t> pids;
    for (int k = 0; k < Runs; ++k) {
      std::vector<std::string> words = BinaryCommand();
      words.insert(words.end(), arguments[k].begin(), arguments[k].end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      pid_t pid;
      ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      pids.push_back(pid);
    }
    for (int k = 0; k < Runs; ++k) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[k], &status, 0), pids[k]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << k;
      EXPECT_EQ(ReadFile("longoutputname" + std::to_string(k) + ".s"), expected[k]) << "run " << k;
    }
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    EXPECT_EQ(ListFiles().size(), inputs.size() + Runs);
    for (int k = 0; k < Runs; ++k) unlink(("longoutputname" + std::to_string(k) + ".s").c_str());
    EXPECT_EQ(ListFiles(), inputs);
  }
}

// A run that fails after writing to the output's temporary removes it and
// leaves the named output as it was.
TEST_F(Faults, FailedRunRemovesTheOutputTemporaryAndKeepsTheNamedFile) {
  const std::string old = CrLf({"\tOLD"});
  WriteFile("longoutputname.s", old);
  WriteFile("a.s", CrLf({"\tWRITTEN", ";#ENDIF", ";#ENDIF", "\tNEVER"}));
  RunResult run = RunBinary({"-olongoutputname.s", "a.s"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Corrupted stack.\r\n");
  EXPECT_EQ(ReadFile("longoutputname.s"), old);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"a.s", "longoutputname.s"}));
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
  std::vector<std::string> words = BinaryCommand();
  words.insert(words.end(), {"-oout.s", "a.s"});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  close(console[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile("out.s"), "A\r\n");
}
