// However a run ends, it leaves no temporary: runs of the built binary that
// stop at an ASSERT, at "Corrupted stack.", at a missing output directory, at
// an output that may not be written, at a module that cannot be read, and at
// SIGTERM while a module is read; an
// output that exists keeps its links, owner and mode; and a read-only file
// system is met at the open.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support.h"

namespace {

class Endings : public ScratchTest {};

const std::string Old = CrLf({"\tOLD"});
const std::string Banner = "Brindle v1.4 -- Multiple Module Support for A68K : by Drommel\r\n";

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::vector<std::string> Temporaries(const std::string& directory) {
  std::vector<std::string> names;
  for (const std::string& name : ListFiles(directory)) {
    if (IsTemporaryName(name)) names.push_back(name);
  }
  return names;
}

// The modules of the runs, in directory; a module far too large to be read
// before the test stops the run is left out where the file system refuses a
// sparse file that size.
bool MakeModules(const std::string& directory) {
  WriteFile(directory + "/main.s", CrLf({"\tMAIN"}));
  WriteFile(directory + "/sound_player.s",
            CrLf({"\tWRITTEN", ";#ASSERT Build needs PAL", "\tNEVER"}));
  WriteFile(directory + "/stack_module.s", CrLf({"\tWRITTEN", ";#ENDIF", ";#ENDIF", "\tNEVER"}));
  WriteFile(directory + "/locked_module.s", CrLf({"\tLOCKED"}));
  EXPECT_EQ(chmod((directory + "/locked_module.s").c_str(), 0), 0);
  int fd = open((directory + "/huge_module.s").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool huge = fd >= 0 && ftruncate(fd, off_t{64} << 30) == 0;
  if (fd >= 0) close(fd);
  return huge;
}

// Which write of a successful run with arguments is the last to a file:
// the dependency file's rules, written after the merge's last bytes (later
// writes are console lines). The run is made under strace, here; 0 when it
// cannot be told.
int LastFileWrite(const std::string& strace, const std::vector<std::string>& arguments,
                  const std::string& log) {
  if (RunUnderStrace(strace, {"-f", "-qq", "-o", log, "-e", "trace=write"}, arguments) != 0)
    return 0;
  int count = 0, last = 0;
  for (const StraceCall& call : StraceCalls(ReadFile(log))) {
    if (call.name != "write") continue;
    ++count;
    std::size_t open = call.line.find("write(");
    if (open != std::string::npos && std::atoi(call.line.c_str() + open + 6) > 2) last = count;
  }
  return last;
}

// A run of the built binary, started and not yet waited for; its console
// goes to files in the scratch directory. With words in front (strace and
// its options), those are started instead, with the binary and its
// arguments after them.
class StartedRun {
 public:
  StartedRun(const std::string& consoleDir, const std::vector<std::string>& arguments,
             const std::vector<std::string>& inFront = {})
      : out_(consoleDir + "/console.out"), err_(consoleDir + "/console.err") {
    std::vector<std::string> words = inFront;
    std::vector<std::string> binary = BinaryCommand();
    words.insert(words.end(), binary.begin(), binary.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
      // LeakSanitizer cannot work under ptrace.
      if (!inFront.empty()) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      BecomeNobodyIfRoot();
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out);
    close(err);
  }

  pid_t pid() const { return pid_; }

  // Waits for the run's end; the status as RunBinary gives it.
  RunResult Wait() {
    RunResult result;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
      result.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    result.out = ReadFile(out_);
    result.err = ReadFile(err_);
    return result;
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

void SleepMilliseconds(long milliseconds) {
  timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// Waits up to ten seconds for ready; false when it never came.
template <typename Ready>
bool WaitFor(Ready ready) {
  for (int k = 0; k < 10000; ++k) {
    if (ready()) return true;
    SleepMilliseconds(1);
  }
  return false;
}

// The one process a process started (strace's tracee); -1 when none is seen.
pid_t ChildOf(pid_t parent) {
  std::string path =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  long child = -1;
  WaitFor([&] {
    std::string children = ReadFile(path);
    if (children == "<missing>" || children.empty()) return false;
    child = std::stol(children);
    return true;
  });
  return static_cast<pid_t>(child);
}

// The bytes of every temporary in directory, joined.
std::string TemporaryBytes(const std::string& directory) {
  std::string bytes;
  for (const std::string& name : Temporaries(directory)) bytes += ReadFile(directory + "/" + name);
  return bytes;
}

// How a case of the table ends.
enum class Stop {
  Message,    // the run's own message, through Fail
  FatalStop,  // an empty line and the reason
  Signal,     // a signal while the merge is written
  LastStep,   // a signal once both temporaries are written, before they take their places
};

struct EndingCase {
  const char* id;  // the test's name
  const char* what;
  std::vector<std::string> modules;
  Stop stop;
  std::string message;  // the console's last line, or the fatal stop's reason
  int signalNumber = 0;
  bool missingDirectory = false;
  bool readOnlyOutput = false;  // the output may not be written
};

// The outputs of the table, as typed, each with its dependency file.
struct OutputCase {
  const char* output;
  const char* file;  // the output's file
  const char* rules;
};
const OutputCase kOutputs[] = {
    {"game.s", "game.s", "game.d"},
    {"merged_game_output.s", "merged_game_output.s", "merged_game_output.d"},
    {"\"my game.s\"", "my game.s", "my_game.d"},
};

const std::string OldRules = "game.s: old.s\nold.s:\n";

const EndingCase kEndings[] = {
    {"AssertInALongNamedModule",
     "an ASSERT in a long-named module",
     {"main.s", "sound_player.s"},
     Stop::Message,
     "ASSERT: Build needs PAL"},
    {"CorruptedStack",
     "Corrupted stack.",
     {"main.s", "stack_module.s"},
     Stop::Message,
     "Corrupted stack."},
    {"MissingOutputDirectory",
     "a missing output directory",
     {"main.s"},
     Stop::FatalStop,
     "Cannot create {typed}: No such file or directory.",
     0,
     true},
    {"OutputThatMayNotBeWritten",
     "an output that may not be written",
     {"main.s"},
     Stop::FatalStop,
     "Cannot create {typed}: Permission denied.",
     0,
     false,
     true},
    {"ModuleThatCannotBeRead",
     "a module that cannot be read",
     {"main.s", "locked_module.s"},
     Stop::FatalStop,
     "Cannot open LOCKED_MODULE.S: Permission denied."},
    {"SigintWhileWriting",
     "SIGINT while the merge is written",
     {"main.s", "huge_module.s"},
     Stop::Signal,
     "",
     SIGINT},
    {"SigtermWhileWriting",
     "SIGTERM while the merge is written",
     {"main.s", "huge_module.s"},
     Stop::Signal,
     "",
     SIGTERM},
    {"SighupWhileWriting",
     "SIGHUP while the merge is written",
     {"main.s", "huge_module.s"},
     Stop::Signal,
     "",
     SIGHUP},
    {"SigintBeforePlacing",
     "SIGINT just before the files are put in place",
     {"main.s"},
     Stop::LastStep,
     "",
     SIGINT},
    {"SigtermBeforePlacing",
     "SIGTERM just before the files are put in place",
     {"main.s"},
     Stop::LastStep,
     "",
     SIGTERM},
    {"SighupBeforePlacing",
     "SIGHUP just before the files are put in place",
     {"main.s"},
     Stop::LastStep,
     "",
     SIGHUP},
};

// Each kind of ending, for a short-named, a long-named and a quoted output
// with its dependency file, each existing (as user nobody's, so that a
// rename keeps its owner) and absent, from a writable current directory
// holding the output, and from a read-only one with the output in a
// writable directory elsewhere. The output and the dependency file are
// byte for byte what they were, or absent; nothing named like a temporary
// is left in either directory.
// Shown by the test runner in place of the case's bytes.
void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.what; }

class EachEnding : public Endings, public testing::WithParamInterface<EndingCase> {};

TEST_P(EachEnding, ChangesNoOutputAndLeavesNoTemporary) {
  const EndingCase& c = GetParam();
  if (!LetNobodyIn(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  std::string why;
  const std::string strace = FindStrace(why);
  bool huge = true;
  for (const char* directory : {"rw", "ro"}) huge = MakeModules(directory) && huge;
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(chmod("out", 0777), 0);
  ASSERT_EQ(chmod("rw", 0777), 0);
  ASSERT_EQ(chmod("ro", 0555), 0);

  for (bool writable : {true, false}) {
    ASSERT_EQ(chdir((dir_ + (writable ? "/rw" : "/ro")).c_str()), 0);
    const std::string outputDir = writable ? "." : "../out";
    {
      for (const OutputCase& o : kOutputs) {
        for (bool existing : {true, false}) {
          SCOPED_TRACE(std::string(c.what) + ", " + o.output + (existing ? "" : ", absent") +
                       (writable ? "" : ", read-only"));
          if (c.stop == Stop::Signal && !huge) continue;
          if (c.stop == Stop::LastStep && strace.empty()) continue;
          if (c.readOnlyOutput && !existing) continue;
          const std::string prefix =
              (writable ? "" : "../out/") + std::string(c.missingDirectory ? "missing/" : "");
          const std::string typed = prefix + o.output;
          std::vector<std::string> arguments = {"-o" + typed, "-m" + prefix + o.rules};
          arguments.insert(arguments.end(), c.modules.begin(), c.modules.end());
          std::vector<std::string> inFront;
          if (c.stop == Stop::LastStep) {
            // The rules are the last bytes written; the run is held for a
            // while after that write, with both temporaries whole.
            int when = LastFileWrite(strace, arguments, dir_ + "/writes.log");
            ASSERT_GT(when, 0) << ReadFile(dir_ + "/writes.log");
            inFront = {strace,
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=write",
                       "-e",
                       "inject=write:delay_exit=1000000:when=" + std::to_string(when)};
          }
          const std::string file = outputDir + "/" + o.file;
          const std::string rules = outputDir + "/" + o.rules;
          unlink(file.c_str());
          unlink(rules.c_str());
          if (existing) {
            WriteFile(file, Old);
            WriteFile(rules, OldRules);
            ASSERT_EQ(chmod(file.c_str(), c.readOnlyOutput ? 0444 : 0644), 0);
            if (geteuid() == 0) {
              ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
              ASSERT_EQ(chown(rules.c_str(), 65534, 65534), 0);
            }
          }
          const std::vector<std::string> here = ListFiles(), there = ListFiles(outputDir);
          StartedRun started(dir_, arguments, inFront);
          if (c.stop == Stop::Signal) {
            // Once the output's temporary is made, the huge module is read
            // for far longer than this wait.
            EXPECT_TRUE(WaitFor([&] { return !Temporaries(outputDir).empty(); }))
                << "the output was never opened";
            SleepMilliseconds(100);
            kill(started.pid(), c.signalNumber);
          } else if (c.stop == Stop::LastStep) {
            const std::string merged = CrLf({"\tMAIN"});
            bool written = WaitFor([&] {
              std::string bytes = TemporaryBytes(outputDir);
              return bytes.size() > merged.size() && bytes.back() == '\n';
            });
            EXPECT_TRUE(written) << "the temporaries were never written";
            kill(ChildOf(started.pid()), c.signalNumber);
          }
          RunResult run = started.Wait();

          std::string summary = Banner + "  Processing " + std::to_string(c.modules.size()) +
                                " input file(s).\r\n  Outputting to " + UpperCase(typed) + ".\r\n";
          std::string message = c.message;
          std::size_t at = message.find("{typed}");
          if (at != std::string::npos) message.replace(at, 7, typed);
          EXPECT_EQ(run.out, summary);
          switch (c.stop) {
            case Stop::Message:
              EXPECT_EQ(run.status, 1);
              EXPECT_EQ(run.err, message + "\r\n");
              break;
            case Stop::FatalStop:
              EXPECT_EQ(ExpectFatalStop(run, false), message);
              break;
            case Stop::Signal:
            case Stop::LastStep:
              EXPECT_EQ(run.status, 128 + c.signalNumber);
              EXPECT_EQ(run.err, "");
              break;
          }
          EXPECT_EQ(ReadFile(file), existing ? Old : "<missing>");
          EXPECT_EQ(ReadFile(rules), existing ? OldRules : "<missing>");
          EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
          EXPECT_EQ(Temporaries(outputDir), std::vector<std::string>{});
          EXPECT_EQ(ListFiles(), here);
          EXPECT_EQ(ListFiles(outputDir), there);
        }
      }
    }
  }
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Endings, EachEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<EndingCase>& ending) {
                           return std::string(ending.param.id);
                         });

// After a successful run the output holds the merge under its own name, and
// what the user relies on stays: a symbolic link (or a link to one) stays a
// link, and the file it names is replaced; a file with a second hard link
// is written through, so both names see the merge in one file; a file's own
// mode stays; and as root, a file's owner stays.
TEST_F(Endings, ExistingOutputKeepsItsLinksOwnerAndMode) {
  WriteFile("a.s", CrLf({"\tNEW"}));
  enum class Other { None, SymbolicLink, LinkToLink, HardLink };
  struct Case {
    const char* what;
    const char* typed;  // the output as the command line names it
    const char* file;   // the file that gets the merge
    Other kind;
    const char* other;  // the other name of it
  };
  const Case kCases[] = {
      {"a symbolic link", "merged_link_output.s", "real_output_file.s", Other::SymbolicLink,
       "merged_link_output.s"},
      {"a link to a link", "LINK_TO_LINK.S", "final_file.s", Other::LinkToLink, "link_to_link.s"},
      {"a second hard link", "merged_game_output.s", "merged_game_output.s", Other::HardLink,
       "second_name.s"},
      {"its own mode and owner", "\"my output.s\"", "my output.s", Other::None, ""},
      {"a short name", "GAME.S", "game.s", Other::None, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.file, Old);
    ASSERT_EQ(chmod(c.file, 0604), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(c.file, 65534, 65534), 0);
    }
    if (c.kind == Other::SymbolicLink) {
      ASSERT_EQ(symlink(c.file, c.other), 0);
    } else if (c.kind == Other::LinkToLink) {
      ASSERT_EQ(symlink(c.file, "middle_link.s"), 0);
      ASSERT_EQ(symlink("middle_link.s", c.other), 0);
    } else if (c.kind == Other::HardLink) {
      ASSERT_EQ(link(c.file, c.other), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(c.file, &before), 0);
    const std::vector<std::string> files = ListFiles();

    RunResult run = RunBinary({std::string("-o") + c.typed, "a.s"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(c.file), CrLf({"\tNEW"}));
    struct stat after;
    ASSERT_EQ(stat(c.file, &after), 0);
    if (c.kind == Other::HardLink) {
      EXPECT_EQ(after.st_ino, before.st_ino) << "written through, in one file";
    } else {
      EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
    }
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (c.kind != Other::None) {
      EXPECT_EQ(ReadFile(c.other), CrLf({"\tNEW"}));
      struct stat other;
      ASSERT_EQ(lstat(c.other, &other), 0);
      EXPECT_EQ(S_ISLNK(other.st_mode), c.kind != Other::HardLink);
    }
    EXPECT_EQ(ListFiles(), files) << "no temporary left, no name added";
  }
}

// An extended attribute of the output (an access list is one) goes over to
// the file that takes its place.
TEST_F(Endings, ExistingOutputKeepsItsExtendedAttributes) {
  WriteFile("a.s", CrLf({"\tNEW"}));
  WriteFile("long_output_name.s", Old);
  const char kName[] = "user.brindle_test";
  if (setxattr("long_output_name.s", kName, "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  RunResult run = RunBinary({"-olong_output_name.s", "a.s"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("long_output_name.s"), CrLf({"\tNEW"}));
  char value[16] = {};
  EXPECT_EQ(getxattr("long_output_name.s", kName, value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "kept");
}

// Whatever the system says of the output's name but "does not exist" stops
// the run at the open, before any module is read, naming the output as
// typed, and leaves nothing behind: a last component longer than the file
// system holds, in a directory that is there; a component that is a
// regular file; a loop of links.
TEST_F(Endings, NamesTheSystemRefusesStopAtTheOpen) {
  WriteFile("a.s", CrLf({"\tA"}));
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("loop_b.s", "loop_a.s"), 0);
  ASSERT_EQ(symlink("loop_a.s", "loop_b.s"), 0);
  const std::vector<std::string> files = ListFiles();
  struct Case {
    std::string typed;
    int error;
  };
  const Case kCases[] = {
      {"sub\\" + std::string(300, 'n') + ".s", ENAMETOOLONG},
      {"a.s/out.s", ENOTDIR},
      {"loop_a.s", ELOOP},
      {"\"loop_a.s\"", ELOOP},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    RunResult run = RunBinary({"-o" + c.typed, "-v", "a.s"});
    EXPECT_EQ(ExpectFatalStop(run, false),
              "Cannot create " + c.typed + ": " + std::strerror(c.error) + ".");
    EXPECT_EQ(run.out.find("lines read"), std::string::npos) << "no module was read";
    EXPECT_EQ(ListFiles(), files);
    EXPECT_EQ(ListFiles("sub"), std::vector<std::string>{});
  }
}

// As user nobody, in a directory anybody may write that keeps each file its
// owner's (sticky, as /tmp is): an output root owns and nobody may write
// cannot be given to a temporary, so it is written through and stays
// root's; a read-only output is refused at the open, as before, though the
// directory would take a rename over it.
TEST_F(Endings, OutputsOfOtherUsersInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  if (!LetNobodyIn(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  ASSERT_EQ(mkdir("sticky", 0777), 0);
  ASSERT_EQ(chmod("sticky", 01777), 0);
  WriteFile("sticky/a.s", CrLf({"\tNEW"}));
  WriteFile("sticky/roots_output.s", Old);
  WriteFile("sticky/read_only_output.s", Old);
  ASSERT_EQ(chmod("sticky/roots_output.s", 0666), 0);
  ASSERT_EQ(chmod("sticky/read_only_output.s", 0444), 0);
  ASSERT_EQ(chown("sticky/read_only_output.s", 65534, 65534), 0);
  ASSERT_EQ(chdir("sticky"), 0);
  struct stat before;
  ASSERT_EQ(stat("roots_output.s", &before), 0);

  RunResult run = RunBinary({"-oroots_output.s", "a.s"}, BecomeNobodyIfRoot);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("roots_output.s"), CrLf({"\tNEW"}));
  struct stat after;
  ASSERT_EQ(stat("roots_output.s", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written through";
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode, before.st_mode);

  run = RunBinary({"-oread_only_output.s", "-v", "a.s"}, BecomeNobodyIfRoot);
  EXPECT_EQ(ExpectFatalStop(run, false), "Cannot create read_only_output.s: Permission denied.");
  EXPECT_EQ(run.out.find("lines read"), std::string::npos) << "no module was read";
  EXPECT_EQ(ReadFile("read_only_output.s"), Old);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"a.s", "read_only_output.s", "roots_output.s"}));
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

// A file system mounted read-only takes no temporary and no write: an output
// there is refused at the open, before any module is read, named as typed,
// and keeps what it held; one bound in from a writable file system is
// written in place; modules are read from it as from any other. The mounts
// live in a mount namespace of this test's own.
TEST_F(Endings, ReadOnlyFileSystemIsMetAtTheOpen) {
  if (unshare(CLONE_NEWNS) != 0)
    GTEST_SKIP() << "mounts are refused here: " << std::strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "mounts are refused here: " << std::strerror(errno);
  ASSERT_EQ(mkdir("rofs", 0755), 0);
  if (mount("brindle-test", "rofs", "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
  WriteFile("rofs/long_module_name.s", CrLf({"\tLONG"}));
  WriteFile("rofs/merged_game_output.s", Old);
  WriteFile("rofs/game.s", Old);
  WriteFile("rofs/bound_output_name.s", "");
  WriteFile("writable/bound.s", Old);
  WriteFile("writable/bound_here_output.s", "");
  WriteFile("writable/bound_source.s", Old);
  ASSERT_EQ(
      mount("writable/bound_source.s", "writable/bound_here_output.s", nullptr, MS_BIND, nullptr),
      0)
      << std::strerror(errno);
  ASSERT_EQ(mount("brindle-test", "rofs", "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  ASSERT_EQ(mount("writable/bound.s", "rofs/bound_output_name.s", nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  ASSERT_EQ(chdir("rofs"), 0);
  const std::vector<std::string> files = ListFiles();

  struct Case {
    const char* output;
    const char* reason;   // the fatal stop's, or "" for a run that succeeds
    const char* written;  // the file that holds the merge afterwards
  };
  const Case kCases[] = {
      {"merged_game_output.s", "Cannot create merged_game_output.s: Read-only file system.", ""},
      {"game.s", "Cannot create game.s: Read-only file system.", ""},
      {"\"new output.s\"", "Cannot create \"new output.s\": Read-only file system.", ""},
      {"bound_output_name.s", "", "../writable/bound.s"},
      // a mount point in a writable directory: the system refuses the
      // rename over it, and the merge is written through it instead
      {"../writable/bound_here_output.s", "", "../writable/bound_source.s"},
      {"../writable/merged_game_output.s", "", "../writable/merged_game_output.s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.output);
    RunResult run = RunBinary({std::string("-o") + c.output, "long_module_name.s", "-v"});
    if (*c.reason != '\0') {
      EXPECT_EQ(ExpectFatalStop(run, false), c.reason);
      EXPECT_EQ(run.out.find("lines read"), std::string::npos) << "no module was read";
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(c.written), CrLf({"\tLONG"}));
    }
    EXPECT_EQ(ReadFile("merged_game_output.s"), Old);
    EXPECT_EQ(ReadFile("game.s"), Old);
    EXPECT_EQ(ListFiles(), files);
    EXPECT_EQ(Temporaries("../writable"), std::vector<std::string>{});
  }
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(umount2("writable/bound_here_output.s", MNT_DETACH), 0);
  EXPECT_EQ(umount2("rofs/bound_output_name.s", MNT_DETACH), 0);
  EXPECT_EQ(umount2("rofs", MNT_DETACH), 0);
}

// A small file system of this test's own, mounted at directory in a mount
// namespace of this test's own; false, with why, where mounts are refused.
bool MountSmallFileSystem(const std::string& directory, const std::string& size, std::string& why) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = std::string("mounts are refused here: ") + std::strerror(errno);
    return false;
  }
  if (mkdir(directory.c_str(), 0755) != 0 ||
      mount("brindle-test", directory.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
    why = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// A disk that fills while the merge is written stops the run with the
// output named as typed; the output and the dependency file are what they
// were, or absent, and no temporary is left.
TEST_F(Endings, FullDiskLeavesTheOutputAsItWas) {
  std::string why;
  if (!MountSmallFileSystem("full", "1m", why)) GTEST_SKIP() << why;
  WriteFile("big_module.s", std::string(2 << 20, 'x') + "\r\n");
  for (const OutputCase& o : kOutputs) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(o.output) + (existing ? "" : ", absent"));
      const std::string file = std::string("full/") + o.file;
      const std::string rules = std::string("full/") + o.rules;
      unlink(file.c_str());
      unlink(rules.c_str());
      if (existing) {
        WriteFile(file, Old);
        WriteFile(rules, OldRules);
      }
      const std::vector<std::string> there = ListFiles("full");
      const std::string typed = std::string("full/") + o.output;
      RunResult run = RunBinary({"-o" + typed, std::string("-mfull/") + o.rules, "big_module.s"});
      EXPECT_EQ(run.out, Banner + "  Processing 1 input file(s).\r\n  Outputting to " +
                             UpperCase(typed) + ".\r\n");
      EXPECT_EQ(ExpectFatalStop(run, false),
                "Cannot write " + typed + ": " + std::strerror(ENOSPC) + ".");
      EXPECT_EQ(ReadFile(file), existing ? Old : "<missing>");
      EXPECT_EQ(ReadFile(rules), existing ? OldRules : "<missing>");
      EXPECT_EQ(ListFiles("full"), there);
      EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
    }
  }
  ASSERT_EQ(umount2("full", MNT_DETACH), 0);
}

// Replacing an output needs room for the merge beside what the disk holds,
// and no more: the rename takes none, where writing the merge through the
// old output would need room for it twice.
TEST_F(Endings, FullDiskWithRoomForTheMergeSucceeds) {
  std::string why;
  if (!MountSmallFileSystem("small", "2m", why)) GTEST_SKIP() << why;
  // LF line ends, which the merge makes CR LF: a 745 KB module gives a
  // merge of 786 KB.
  std::string module, merged;
  while (module.size() < 745 * 1024) {
    module += "\tmove.l\td0,d1\t; one line\n";
    merged += "\tmove.l\td0,d1\t; one line\r\n";
  }
  WriteFile("small/module.s", module);
  WriteFile("small/long_output_name.s", Old);
  RunResult run = RunBinary({"-osmall/long_output_name.s", "-q", "small/module.s"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("small/long_output_name.s"), merged);
  EXPECT_EQ(ListFiles("small"), (std::vector<std::string>{"long_output_name.s", "module.s"}));
  ASSERT_EQ(umount2("small", MNT_DETACH), 0);
}

}  // namespace
