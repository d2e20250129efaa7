// A signal that ends the program removes the output's temporary: each case
// runs in a child process of its own, since the signal ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "lines/lines.h"
#include "os/os.h"
#include "support.h"

namespace {

class OutputSignals : public ScratchTest {};

// What a child made of the temporary, and how it ended.
struct Ending {
  bool signalled = false;
  int number = 0;  // the signal, or the exit status
};

Ending RunChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(7);
  }
  int status = 0;
  Ending ending;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return ending;
  ending.signalled = WIFSIGNALED(status);
  ending.number = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return ending;
}

// SIGINT, SIGTERM and SIGHUP remove the temporary and still end the program
// as that signal; a signal the program was started with ignored stays
// ignored, and a temporary kept is left alone.
TEST_F(OutputSignals, AnEndingSignalRemovesTheTemporary) {
  struct Case {
    const char* what;
    int signalNumber;
    bool ignoredBefore;
    bool keptBefore;
    Ending ending;
    bool removed;
  };
  const Case kCases[] = {
      {"SIGINT", SIGINT, false, false, {true, SIGINT}, true},
      {"SIGTERM", SIGTERM, false, false, {true, SIGTERM}, true},
      {"SIGHUP", SIGHUP, false, false, {true, SIGHUP}, true},
      {"SIGHUP ignored (nohup)", SIGHUP, true, false, {false, 7}, false},
      {"a kept temporary", SIGTERM, false, true, {true, SIGTERM}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Ending ending = RunChild([&] {
      if (c.ignoredBefore) signal(c.signalNumber, SIG_IGN);
      LineBuffers buffers;
      std::unique_ptr<LineWriter> writer;
      if (CreateTemporary("00000005.TMP", "Out.s", {}, buffers, writer) != Creation::Made) _exit(3);
      writer->WriteLine("PARTIAL");
      if (c.keptBefore) ForgetTemporary("00000005.TMP");
      raise(c.signalNumber);
    });
    EXPECT_EQ(c.ending.signalled, ending.signalled);
    EXPECT_EQ(c.ending.number, ending.number);
    EXPECT_EQ(c.removed ? std::vector<std::string>{} : std::vector<std::string>{"00000005.TMP"},
              ListFiles());
    unlink("00000005.TMP");
  }
}

// Two temporaries are watched at once, the output's and the dependency
// file's, and both are removed; one that has taken its file's place is left
// alone, and its place goes to the next temporary.
TEST_F(OutputSignals, BothTemporariesAreRemoved) {
  Ending ending = RunChild([&] {
    LineBuffers buffers;
    std::unique_ptr<LineWriter> output, rules, other;
    if (CreateTemporary("00000005.TMP", "Out.s", {}, buffers, output) != Creation::Made ||
        CreateTemporary("00000006.TMP", "Rules.d", {}, buffers, rules) != Creation::Made)
      _exit(3);
    rules->Close(buffers);
    if (!RenamePath("00000006.TMP", "rules.d")) _exit(4);
    ForgetTemporary("00000006.TMP");
    if (CreateTemporary("00000007.TMP", "Other.s", {}, buffers, other) != Creation::Made) _exit(5);
    raise(SIGTERM);
  });
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(SIGTERM, ending.number);
  EXPECT_EQ(std::vector<std::string>{"rules.d"}, ListFiles());
}

}  // namespace
