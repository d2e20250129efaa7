// Test support: a scratch directory per test, file helpers, and running
// Brindle in-process or as the built binary.
#ifndef BRINDLE_TESTS_SUPPORT_H_
#define BRINDLE_TESTS_SUPPORT_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A fresh empty directory, made current for the test and removed after it.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;  // absolute path of the scratch directory

 private:
  std::string previous_;
};

// Writes bytes to name (relative to the current directory), parents made.
void WriteFile(const std::string& name, const std::string& bytes);

// The bytes of name; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& name);

// The entry names of a directory (default: the current one), sorted, without "." and "..".
std::vector<std::string> ListFiles(const std::string& directory = ".");

// What a run printed and returned.
struct RunResult {
  int status = -1;   // the exit status; 128 + the signal's number when a signal ended it
  std::string out;   // standard output
  std::string err;   // standard error
  long peakKiB = 0;  // the program's peak resident memory (RunBinary, RunProgram only)
};

// Runs RunBrindle in this process, capturing the console.
RunResult RunInProcess(const std::vector<std::string>& arguments);

// Runs the built binary in the current directory; prepare, when given, runs
// in the child just before the binary starts (to lower a limit or drop to
// another user). Standard input is a pipe carrying input when it is given,
// as when messages are piped in, and /dev/null otherwise.
RunResult RunBinary(const std::vector<std::string>& arguments, void (*prepare)() = nullptr,
                    const std::optional<std::string>& input = std::nullopt);

// The command RunBinary starts before the arguments: BRINDLE_TEST_RUNNER's
// words, then BRINDLE_TEST_BINARY or the built binary.
std::vector<std::string> BinaryCommand();

// Runs program (a path) as RunBinary runs the built binary; status 127 when
// it cannot be started.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     void (*prepare)() = nullptr,
                     const std::optional<std::string>& input = std::nullopt);

// The path of program in one of PATH's directories; empty when none has it.
std::string FindOnPath(const std::string& program);

// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Lines joined with CR LF after each, as Brindle writes them.
std::string CrLf(const std::vector<std::string>& lines);

// --- Shared by the runs of the built binary ----------------------------------

// A fatal stop prints an empty line and one line naming the reason, on
// standard error, also in quiet mode; the run ends with status 1 and without
// "  Done.". Returns the reason.
std::string ExpectFatalStop(const RunResult& run, bool quiet);

// Root reads and writes whatever the modes say, so where they must hold the
// binary runs as user nobody instead: a prepare hook for RunBinary.
void BecomeNobodyIfRoot();

// True when path and every directory above it let others through.
bool OthersCanReach(const std::string& path);

// Lets nobody into directory (and make files there) when we are root; false
// when nobody could not reach it or the binary after all.
bool LetNobodyIn(const std::string& directory);

// The path of strace when it can follow the binary; empty, with the reason
// in why, when it is not installed or the binary runs through
// BRINDLE_TEST_RUNNER (strace would follow the runner, such as qemu).
std::string FindStrace(std::string& why);

// Runs the built binary under strace with straceOptions (which name the
// log), with standard input, output and error on /dev/null; LeakSanitizer,
// which cannot work under ptrace, is turned off for it. The exit status of
// strace; -1 when it could not be started or did not exit.
int RunUnderStrace(const std::string& strace, const std::vector<std::string>& straceOptions,
                   const std::vector<std::string>& arguments);

// One call of an strace log: its name and its whole line.
struct StraceCall {
  std::string name;
  std::string line;
};

// The calls of an strace log ("PID name(arguments) = result" lines), in
// order; lines that hold no call are left out.
std::vector<StraceCall> StraceCalls(const std::string& log);

// The counter value a run started now would be seeded with, to within one:
// hundredths of a second since local midnight, cut rather than rounded.
long HundredthsSinceMidnightNow();

#endif  // BRINDLE_TESTS_SUPPORT_H_
