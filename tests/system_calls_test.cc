// The system calls a module costs, seen by strace: the listing of the
// directory answers for the names, so a module takes no more than cat would.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support.h"

namespace {

class SystemCalls : public ScratchTest {};

// The calls on files and descriptors of one run of the built binary in the
// current directory, by name, failed ones also under "failed"; empty when
// strace could not follow the binary. Memory mapped by the allocator (a
// sanitizer build maps its own) is not counted.
std::map<std::string, int> CallsOfRun(const std::string& strace,
                                      const std::vector<std::string>& arguments) {
  std::map<std::string, int> calls;
  char logName[] = "/tmp/brindle-calls-XXXXXX";
  int logFd = mkstemp(logName);
  if (logFd < 0) return calls;
  close(logFd);
  int status =
      RunUnderStrace(strace, {"-f", "-qq", "-e", "trace=%file,%desc", "-o", logName}, arguments);
  std::string trace;
  if (status == 0) ReadWholeFile(logName, trace);
  unlink(logName);
  if (trace.find("execve(\"" BRINDLE_BINARY "\"") == std::string::npos) return calls;
  for (const StraceCall& call : StraceCalls(trace)) {
    if (call.name == "mmap" || call.name == "munmap") continue;
    ++calls[call.name];
    if (call.line.find(") = -1 ") != std::string::npos) ++calls["failed"];
  }
  return calls;
}

// The calls one module more takes: those of a run over 12 modules less those
// of a run over 4, divided by 8.
std::map<std::string, double> CallsPerModule(const std::map<std::string, int>& few,
                                             const std::map<std::string, int>& many) {
  std::map<std::string, double> perModule;
  for (const auto& [call, count] : many) {
    auto known = few.find(call);
    int added = count - (known == few.end() ? 0 : known->second);
    if (added != 0) perModule[call] = added / 8.0;
  }
  return perModule;
}

std::string Describe(const std::map<std::string, double>& calls) {
  std::string text;
  for (const auto& [call, count] : calls) text += call + " " + std::to_string(count) + "; ";
  return text;
}

double Total(const std::map<std::string, double>& calls) {
  double total = 0;
  for (const auto& [call, count] : calls) {
    if (call != "failed") total += count;
  }
  return total;
}

// Modules named in a list file in upper case, as list files are read, and
// found in the letter case they have on disk: a name needs no failing call
// to be found, and the existence test no stat but the one that tells a
// regular file and which file it is, which the output checks and reading the
// module then trust. A long name costs no more: it is read directly.
TEST_F(SystemCalls, AModuleTakesAnOpenASizeTheReadsAndAClose) {
  std::string why;
  std::string strace = FindStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    const char* pattern;  // the module's name on disk, from its number
    bool outputsThere;    // OUT.S and OUT.D are there before the run, so they are checked
    double most;          // calls per module at most
    double opens;         // of them, opens
  };
  const Case kCases[] = {
      // a stat (the existence test), an open, a size, a read and a close
      {"8.3 names in upper case", "M%04d.S", false, 5, 1},
      {"8.3 names in lower case", "m%04d.s", false, 5, 1},
      {"the output and the dependency file there already", "m%04d.s", true, 5, 1},
      {"long names in lower case", "sound_player_%04d.s", false, 5, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string few, many;
    for (int k = 1; k <= 12; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, c.pattern, k);
      WriteFile(name, CrLf({"\tMOVEQ\t#" + std::to_string(k) + ",D0"}));
      std::string upper = name;
      for (char& letter : upper) letter = static_cast<char>(std::toupper(letter));
      (k <= 4 ? few : many) += upper + "\r\n";
    }
    WriteFile("FEW.LST", few);
    WriteFile("MANY.LST", few + many);
    auto callsOfRun = [&](const char* list) {
      for (const char* output : {"OUT.S", "OUT.D"}) {
        unlink(output);
        if (c.outputsThere) WriteFile(output, "OLD\r\n");
      }
      return CallsOfRun(strace, {"-n", "-oOUT.S", "-mOUT.D", list});
    };
    std::map<std::string, int> fewCalls = callsOfRun("-lFEW.LST");
    if (fewCalls.empty()) GTEST_SKIP() << "strace cannot follow the binary here";
    std::map<std::string, int> manyCalls = callsOfRun("-lMANY.LST");
    std::map<std::string, double> perModule = CallsPerModule(fewCalls, manyCalls);
    EXPECT_LE(Total(perModule), c.most) << Describe(perModule);
    EXPECT_EQ(perModule.count("failed"), 0u) << Describe(perModule);
    EXPECT_EQ(perModule["openat"] + perModule["open"], c.opens) << Describe(perModule);
    for (int k = 1; k <= 12; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, c.pattern, k);
      unlink(name);
    }
  }
}

// Replacing an ordinary existing output, short or long named, is one rename
// of its temporary: no byte of it is copied or read back.
TEST_F(SystemCalls, ReplacingAnOutputIsOneRenameAndNoCopy) {
  std::string why;
  std::string strace = FindStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  WriteFile("a.s", CrLf({"\tNEW"}));
  for (const char* output : {"out.s", "long_output_name.s"}) {
    SCOPED_TRACE(output);
    WriteFile(output, "OLD\r\n");
    char logName[] = "/tmp/brindle-calls-XXXXXX";
    int logFd = mkstemp(logName);
    ASSERT_GE(logFd, 0);
    close(logFd);
    int status = RunUnderStrace(
        strace, {"-f", "-qq", "-e", "trace=%file,%desc,copy_file_range,sendfile", "-o", logName},
        {std::string("-o") + output, "a.s"});
    std::string trace;
    ReadWholeFile(logName, trace);
    unlink(logName);
    if (trace.find("execve(\"" BRINDLE_BINARY "\"") == std::string::npos)
      GTEST_SKIP() << "strace cannot follow the binary here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(output), CrLf({"\tNEW"}));
    // The temporary is the file made with O_EXCL; its descriptor is the one
    // that open returns, until it is closed.
    std::string temporaryFd;
    bool made = false;
    int renames = 0;
    for (const StraceCall& call : StraceCalls(trace)) {
      if (call.line.find("O_EXCL") != std::string::npos) {
        temporaryFd = call.line.substr(call.line.rfind(" = ") + 3);
        made = true;
      }
      if (call.name == "close" && !temporaryFd.empty() &&
          call.line.find("close(" + temporaryFd + ")") != std::string::npos) {
        temporaryFd.clear();
      }
      if (call.name.rfind("rename", 0) == 0) ++renames;
      EXPECT_NE(call.name, "copy_file_range") << call.line;
      EXPECT_NE(call.name, "sendfile") << call.line;
      bool reads = call.name == "read" || call.name == "pread64";
      EXPECT_FALSE(reads && !temporaryFd.empty() &&
                   call.line.find("(" + temporaryFd + ",") != std::string::npos)
          << "the temporary is read back: " << call.line;
      EXPECT_FALSE(reads && call.line.find(".TMP") != std::string::npos) << call.line;
    }
    EXPECT_TRUE(made) << trace;
    EXPECT_EQ(renames, 1) << trace;
  }
}

}  // namespace
