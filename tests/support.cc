// Test support: scratch directories, files, and running Brindle.
#include "support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/driver.h"
#include "fuzz_support.h"

// Gives the tests a place to work and several ways to start Brindle, reporting a run as a
// RunResult whichever of RunInProcess, RunBinary or RunProgram made it, so the results can be
// compared. ScratchTest changes the working directory of the whole process, and the file helpers
// and the runs resolve relative names against it. RunBinary only puts the command together;
// RunProgram forks, redirects, waits and collects the output. The strace helpers take their own
// path: they discard the console and leave the caller to read the log that strace writes.
extern char** environ;

namespace {

// A read error ends the loop just as end of file does, so the caller gets the bytes read up to
// then.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

// A program's standard input: /dev/null, or the read end of a pipe that a
// writer process of its own fills with input and closes, so a program that
// stops reading early can neither block the test nor end it with SIGPIPE.
// writer is that process, or -1.
int StandardInputFor(const std::optional<std::string>& input, pid_t& writer) {
  writer = -1;
  if (!input) return open("/dev/null", O_RDONLY);
  int ends[2];
  if (pipe(ends) != 0) return -1;
  writer = fork();
  if (writer == 0) {
    // With its own copy of the read end open, the writer would count as a reader and could block
    // forever on a full pipe after the program has gone.
    close(ends[0]);
    for (std::size_t done = 0; done < input->size();) {
      ssize_t put = write(ends[1], input->data() + done, input->size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    // Leaves without exit handlers or flushing the stdio buffers inherited from the test process,
    // which would otherwise be printed twice.
    _exit(0);
  }
  // The program sees end of input only once every write end is closed, this process's copy
  // included.
  close(ends[1]);
  return ends[0];
}

}  // namespace

void ScratchTest::SetUp() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  previous_ = cwd;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle-test-XXXXXX";
  // mkdtemp replaces the X's in the string itself, so pattern holds the real name afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void ScratchTest::TearDown() {
  // Going back first keeps the test process from standing in a directory that is being removed.
  ASSERT_EQ(chdir(previous_.c_str()), 0);
  RemoveTree(dir_);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  // For "a/b/c.s" this makes "a", then "a/b". The search starts at 1 so that the leading slash of
  // an absolute path yields no empty name. A mkdir that fails because the directory exists is
  // ignored.
  for (size_t slash = name.find('/', 1); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    mkdir(name.substr(0, slash).c_str(), 0755);
  }
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << bytes;
}

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> ListFiles(const std::string& directory) {
  return DirectoryEntries(directory);
}

RunResult RunInProcess(const std::vector<std::string>& arguments) {
  RunResult result;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  result.status = RunBrindle(arguments);
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

namespace {

// Words of an environment variable split at blanks; none when it is unset.
std::vector<std::string> WordsOf(const char* variable) {
  std::vector<std::string> words;
  const char* value = std::getenv(variable);
  std::string word;
  for (const char* c = value ? value : ""; *c != '\0'; ++c) {
    if (*c != ' ') {
      word += *c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // The last word has no blank after it to push it, so it is added here.
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

// BRINDLE_TEST_BINARY names another build of the program to run (brindle.exe,
// an arm64 build), and BRINDLE_TEST_RUNNER the command that runs it (wine,
// qemu-aarch64 -L ...): the same cases then judge that build.
std::vector<std::string> BinaryCommand() {
  std::vector<std::string> command = WordsOf("BRINDLE_TEST_RUNNER");
  const char* binary = std::getenv("BRINDLE_TEST_BINARY");
  command.push_back(binary != nullptr && *binary != '\0' ? binary : BRINDLE_BINARY);
  return command;
}

RunResult RunBinary(const std::vector<std::string>& arguments, void (*prepare)(),
                    const std::optional<std::string>& input) {
  std::vector<std::string> command = BinaryCommand();
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command.front(), {command.begin() + 1, command.end()}, prepare, input);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     void (*prepare)(), const std::optional<std::string>& input) {
  RunResult result;
  // The console goes to files outside the scratch directory, so a large
  // console output cannot block the run and the directory holds only its files.
  char outName[] = "/tmp/brindle-out-XXXXXX";
  char errName[] = "/tmp/brindle-err-XXXXXX";
  int outFd = mkstemp(outName), errFd = mkstemp(errName);
  std::vector<char*> argv;
  std::string path = program;
  argv.push_back(path.data());
  // argv needs pointers to writable characters, so the arguments are copied; the copies must live,
  // unchanged in number, until execve.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t writer;
  int inFd = StandardInputFor(input, writer);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inFd, 0), dup2(outFd, 1), dup2(errFd, 2);
    // Runs after the redirection, so a hook that gives up root still leaves the program with the
    // output files already open.
    if (prepare) prepare();
    execve(path.c_str(), argv.data(), environ);
    // Reached only when execve fails.
    _exit(127);
  }
  // Only the program may hold the pipe open, so the writer stops when it exits.
  close(inFd);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child. If the fork or the wait fails, status keeps its
  // initial -1; a program killed by signal 11 gives 139.
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
  }
  if (writer > 0) waitpid(writer, nullptr, 0);
  // The child's descriptors share their file offset with these, so after the run it stands behind
  // the output and must be rewound before reading.
  lseek(outFd, 0, SEEK_SET);
  lseek(errFd, 0, SEEK_SET);
  result.out = ReadAll(outFd);
  result.err = ReadAll(errFd);
  close(outFd), close(errFd);
  unlink(outName), unlink(errName);
  return result;
}

std::string FindOnPath(const std::string& program) {
  const char* variable = std::getenv("PATH");
  std::string directories = variable ? variable : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = directories.find(':', start);
    // At the last entry colon is npos, and substr cuts the oversized length to what is left. An
    // empty entry, as in "/bin::/usr/bin", means the current directory.
    std::string directory = directories.substr(start, colon - start);
    std::string path = (directory.empty() ? "." : directory) + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ExpectFatalStop(const RunResult& run, bool quiet) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("  Done."), std::string::npos) << run.out;
  if (quiet) {
    EXPECT_EQ(run.out, "");
  }
  const std::size_t size = run.err.size();
  // Five bytes are the least possible: two CR LF pairs and a reason of one character, which
  // substr(2, size - 4) then cuts out.
  if (size < 5 || run.err.compare(0, 2, "\r\n") != 0 || run.err.compare(size - 2, 2, "\r\n") != 0) {
    ADD_FAILURE() << "not an empty line and a reason: " << run.err;
    return "";
  }
  std::string reason = run.err.substr(2, size - 4);
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << "one line only: " << run.err;
  return reason;
}

namespace {

constexpr uid_t Nobody = 65534;

}  // namespace

void BecomeNobodyIfRoot() {
  if (geteuid() != 0) return;
  // The group must change first: once the user is no longer root, setgid would be refused.
  if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(126);
}

bool OthersCanReach(const std::string& path) {
  // For "/tmp/x" this checks "/tmp", then at npos the whole path. The last part needs the execute
  // bit for others too: search for a directory, running for a binary.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    struct stat info;
    if (stat(path.substr(0, slash).c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
    if (slash == std::string::npos) return true;
  }
}

bool LetNobodyIn(const std::string& directory) {
  if (geteuid() != 0) return true;
  // mkdtemp creates a directory open to its owner alone, so the mode is widened before the check.
  return chmod(directory.c_str(), 0777) == 0 && OthersCanReach(directory) &&
         OthersCanReach(BRINDLE_BINARY);
}

std::string FindStrace(std::string& why) {
  if (!WordsOf("BRINDLE_TEST_RUNNER").empty()) {
    why = "strace would follow the runner, not the binary";
    return "";
  }
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (access(path, X_OK) == 0) return path;
  }
  why = "strace is not installed";
  return "";
}

long HundredthsSinceMidnightNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  // For example, 01:02:03.45 gives (3600 + 120 + 3) * 100 + 45 = 372345.
  return (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100 +
         now.tv_nsec / 10000000L;
}

std::vector<StraceCall> StraceCalls(const std::string& log) {
  std::vector<StraceCall> calls;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    // Skips the process number and blanks before the name. A line without a parenthesis, such as
    // an exit notice, is dropped.
    std::size_t name = line.find_first_not_of("0123456789 ");
    std::size_t open = line.find('(', name);
    if (name == std::string::npos || open == std::string::npos) continue;
    // Braced initializers are evaluated left to right, so the name is copied out before line is
    // moved from.
    calls.push_back({line.substr(name, open - name), std::move(line)});
  }
  return calls;
}

int RunUnderStrace(const std::string& strace, const std::vector<std::string>& straceOptions,
                   const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {strace};
  words.insert(words.end(), straceOptions.begin(), straceOptions.end());
  words.push_back(BRINDLE_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Slot 0 is kept for ASAN_OPTIONS. A value already in the environment replaces it below with the
  // setting appended, so its other options stay in force.
  std::vector<std::string> variables = {"ASAN_OPTIONS=detect_leaks=0"};
  for (char** variable = environ; *variable; ++variable) {
    std::string text = *variable;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      variables[0] = text + ":detect_leaks=0";
    } else {
      variables.push_back(text);
    }
  }
  std::vector<char*> environment;
  // Pointers are taken only now that variables has stopped growing, since push_back may move the
  // strings.
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  int result = -1;
  // posix_spawn returns an error number rather than -1, so only 0 means started. In every other
  // case, and when a signal ends strace, result stays -1.
  if (posix_spawn(&pid, strace.c_str(), &actions, nullptr, argv.data(), environment.data()) == 0 &&
      waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}
