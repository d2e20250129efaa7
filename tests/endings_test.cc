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
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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

// A run of the built binary, started and not yet waited for; its console
// goes to files in the scratch directory.
class StartedRun {
 public:
  StartedRun(const std::string& consoleDir, const std::vector<std::string>& arguments)
      : out_(consoleDir + "/console.out"), err_(consoleDir + "/console.err") {
    std::vector<std::string> words = BinaryCommand();
    words.insert(words.end(), arguments.begin(), arguments.end());
    int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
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

// How a case of the table ends.
enum class Stop { Message, FatalStop, Signal };

struct EndingCase {
  const char* what;
  std::vector<std::string> modules;
  Stop stop;
  std::string message;  // the console's last line, or the fatal stop's reason
  std::string written;  // what a short-named output holds afterwards
  bool missingDirectory = false;
  bool readOnlyOutput = false;  // the output may not be written
};

// Each kind of ending, for a long-named output (which keeps its old content)
// and a short-named one (which keeps what was written), from a writable
// current directory holding the output, and from a read-only one with the
// output in a writable directory elsewhere. Nothing named like a temporary
// is left in either directory.
TEST_F(Endings, NoTemporaryOutlivesAnyEnding) {
  if (!LetNobodyIn(dir_)) GTEST_SKIP() << "user nobody cannot reach the binary";
  bool huge = true;
  for (const char* directory : {"rw", "ro"}) huge = MakeModules(directory) && huge;
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(chmod("out", 0777), 0);
  ASSERT_EQ(chmod("rw", 0777), 0);
  ASSERT_EQ(chmod("ro", 0555), 0);

  const EndingCase kCases[] = {
      {"an ASSERT in a long-named module",
       {"main.s", "sound_player.s"},
       Stop::Message,
       "ASSERT: Build needs PAL",
       CrLf({"\tMAIN", "\tWRITTEN"})},
      {"Corrupted stack.",
       {"main.s", "stack_module.s"},
       Stop::Message,
       "Corrupted stack.",
       CrLf({"\tMAIN", "\tWRITTEN"})},
      {"a missing output directory",
       {"main.s"},
       Stop::FatalStop,
       "Cannot create {typed}: No such file or directory.",
       "",
       true},
      {"an output that may not be written", {"main.s"}, Stop::FatalStop,
       "Cannot create {typed}: Permission denied.", "", false, true},
      {"a module that cannot be read",
       {"main.s", "locked_module.s"},
       Stop::FatalStop,
       "Cannot open LOCKED_MODULE.S: Permission denied.",
       CrLf({"\tMAIN"})},
      {"SIGTERM while a module is read",
       {"main.s", "huge_module.s"},
       Stop::Signal,
       "",
       CrLf({"\tMAIN"})},
  };
  for (bool writable : {true, false}) {
    ASSERT_EQ(chdir((dir_ + (writable ? "/rw" : "/ro")).c_str()), 0);
    const std::string outputDir = writable ? "." : "../out";
    for (const EndingCase& c : kCases) {
      for (const char* output : {"merged_game_output.s", "game.s"}) {
        const bool longName = std::string(output) != "game.s";
        SCOPED_TRACE(std::string(c.what) + ", " + output + (writable ? "" : ", read-only"));
        if (c.stop == Stop::Signal && !huge) continue;
        WriteFile(outputDir + "/" + output, Old);
        ASSERT_EQ(chmod((outputDir + "/" + output).c_str(), c.readOnlyOutput ? 0444 : 0666), 0);
        const std::vector<std::string> here = ListFiles(), there = ListFiles(outputDir);
        std::string typed = (writable ? "" : "../out/") +
                            std::string(c.missingDirectory ? "missing/" : "") + output;
        std::vector<std::string> arguments = {"-o" + typed};
        arguments.insert(arguments.end(), c.modules.begin(), c.modules.end());

        StartedRun started(dir_, arguments);
        if (c.stop == Stop::Signal) {
          // Once the output is open (its temporary made, or the file itself
          // emptied), the huge module is read for far longer than this wait.
          bool open = WaitFor([&] {
            return longName ? !Temporaries(outputDir).empty()
                            : ReadFile(outputDir + "/" + output) != Old;
          });
          EXPECT_TRUE(open) << "the output was never opened";
          SleepMilliseconds(100);
          kill(started.pid(), SIGTERM);
        }
        RunResult run = started.Wait();

        std::string summary = Banner + "  Processing " + std::to_string(c.modules.size()) +
                              " input file(s).\r\n  Outputting to " + UpperCase(typed) + ".\r\n";
        std::string message = c.message;
        std::size_t at = message.find("{typed}");
        if (at != std::string::npos) message.replace(at, 7, typed);
        switch (c.stop) {
          case Stop::Message:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, summary);
            EXPECT_EQ(run.err, message + "\r\n");
            break;
          case Stop::FatalStop:
            EXPECT_EQ(run.out, summary);
            EXPECT_EQ(ExpectFatalStop(run, false), message);
            break;
          case Stop::Signal:
            EXPECT_EQ(run.status, 128 + SIGTERM);
            EXPECT_EQ(run.out, summary);
            EXPECT_EQ(run.err, "");
            break;
        }
        const std::string held = ReadFile(outputDir + "/" + output);
        if (longName || c.missingDirectory || c.readOnlyOutput) {
          EXPECT_EQ(held, Old) << "the named output is left as it was";
        } else if (c.stop == Stop::Signal) {
          EXPECT_EQ(held, c.written.substr(0, held.size())) << "what was written, if anything";
        } else {
          EXPECT_EQ(held, c.written);
        }
        EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
        EXPECT_EQ(Temporaries(outputDir), std::vector<std::string>{});
        EXPECT_EQ(ListFiles(), here);
        EXPECT_EQ(ListFiles(outputDir), there);
      }
    }
  }
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
}

// An output that exists gets the merge through itself: a symbolic link stays
// a link to the same file, a second hard link sees the new content, and the
// owner and mode stay as they were.
TEST_F(Endings, ExistingOutputKeepsItsLinksOwnerAndMode) {
  WriteFile("a.s", CrLf({"\tNEW"}));
  enum class Other { None, SymbolicLink, HardLink };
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
      {"a second hard link", "merged_game_output.s", "merged_game_output.s", Other::HardLink,
       "second_name.s"},
      {"its own mode and owner", "\"my output.s\"", "my output.s", Other::None, ""},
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
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (c.kind != Other::None) {
      EXPECT_EQ(ReadFile(c.other), CrLf({"\tNEW"}));
      struct stat other;
      ASSERT_EQ(lstat(c.other, &other), 0);
      EXPECT_EQ(S_ISLNK(other.st_mode), c.kind == Other::SymbolicLink);
    }
    EXPECT_EQ(ListFiles(), files) << "no temporary left, no name added";
  }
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
  EXPECT_EQ(umount2("rofs/bound_output_name.s", MNT_DETACH), 0);
  EXPECT_EQ(umount2("rofs", MNT_DETACH), 0);
}

}  // namespace
