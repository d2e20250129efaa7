// End-to-end runs of the built binary on input no build script should hand
// it but some will: executables, huge lines, empty-looking modules, runaway
// nesting of blocks and of list files. Each has one clear outcome.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support.h"

namespace {

class BadInput : public ScratchTest {};

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// What the merge writes for a module's bytes with directives ignored: every
// non-empty line by the line rules, followed by CR LF.
std::string Merged(const std::string& bytes) {
  std::string merged;
  for (const std::string& line : PlainLines(bytes)) {
    if (!line.empty()) merged += line + "\r\n";
  }
  return merged;
}

// Writes count copies of line, each followed by CR LF.
void WriteRepeated(const std::string& name, const std::string& line, int count) {
  std::string bytes;
  bytes.reserve((line.size() + 2) * static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) bytes += line + "\r\n";
  WriteFile(name, bytes);
}

TEST_F(BadInput, ExecutableIsMergedByTheLineRules) {
  const std::string program = ReadFile(BRINDLE_BINARY);
  ASSERT_GT(program.size(), 10000u);
  WriteFile("prog.exe", program);
  WriteFile("longprogramname.exe", program);  // copied through a temporary first
  const std::string merged = Merged(program);

  RunResult run = RunBinary({"-oout.s", "-n", "prog.exe", "longprogramname.exe"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string output = ReadFile("out.s");
  EXPECT_EQ(output.size(), 2 * merged.size());
  EXPECT_TRUE(output == merged + merged) << "the merge differs from the line rules";

  // With directives examined, whatever ";#" the bytes hold decides; the run
  // still ends by itself.
  RunResult examined = RunBinary({"-oout.s", "prog.exe"});
  EXPECT_TRUE(examined.status == 0 || examined.status == 1) << examined.status << examined.err;
  if (program.find(";#") == std::string::npos) {
    EXPECT_TRUE(ReadFile("out.s") == merged);
  }
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"longprogramname.exe", "out.s", "prog.exe"}));
}

TEST_F(BadInput, OneLineOf256MiBIsMergedInMemoryNearItsSize) {
  if (SanitizerBuild()) {
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine and shadows every byte, "
                    "so the peak says nothing about the program; the normal build runs this";
  }
  constexpr std::size_t LineSize = std::size_t(256) << 20;
  {
    std::string chunk(1 << 20, ' ');
    for (std::size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>('A' + k % 26);
    FILE* file = std::fopen("big.s", "wb");
    ASSERT_NE(file, nullptr);
    for (std::size_t written = 0; written < LineSize; written += chunk.size())
      std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::fclose(file);
  }
  RunResult run = RunBinary({"-oout.s", "-q", "big.s"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The line is held once while it is read and written; growing it may need
  // a second, smaller block for a moment, but never a second copy of it.
  EXPECT_LT(run.peakKiB * 1024, static_cast<long>(LineSize + LineSize / 2 + (64 << 20)))
      << "peak " << run.peakKiB / 1024 << " MiB for a line of " << (LineSize >> 20) << " MiB";

  FILE* input = std::fopen("big.s", "rb");
  FILE* output = std::fopen("out.s", "rb");
  ASSERT_TRUE(input && output);
  std::string expected(1 << 20, 0), got(1 << 20, 0);
  bool same = true;
  for (std::size_t k = 0; k < LineSize && same; k += expected.size()) {
    same = std::fread(expected.data(), 1, expected.size(), input) == expected.size() &&
           std::fread(got.data(), 1, got.size(), output) == got.size() && got == expected;
  }
  char end[3] = {};
  EXPECT_TRUE(same) << "the line is copied byte for byte";
  EXPECT_EQ(std::fread(end, 1, 3, output), 2u);
  EXPECT_EQ(std::string(end, 2), "\r\n");
  std::fclose(input);
  std::fclose(output);
}

TEST_F(BadInput, ModulesWithoutLinesWriteNothing) {
  WriteFile("a.s", CrLf({"\tA"}));
  WriteFile("nul.s", std::string(100000, '\0'));                      // NUL bytes only
  WriteFile("ctrlz.s", "\x1A\tNOT_READ\r\n");                         // Ctrl-Z as the first byte
  WriteFile("nulctrlz.s", std::string(10, '\0') + "\x1A\tNOT_READ");  // both
  WriteFile("longnulmodule.s", std::string(5000, '\0'));  // ... read through a temporary
  WriteFile("b.s", CrLf({"\tB"}));
  RunResult run =
      RunBinary({"-oout.s", "a.s", "nul.s", "ctrlz.s", "nulctrlz.s", "longnulmodule.s", "b.s"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  Processing 6 input file(s).\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile("out.s"), CrLf({"\tA", "\tB"}));
  EXPECT_EQ(ListFiles().size(), 7u);
}

TEST_F(BadInput, MillionsOfBlocksAreFollowedWithoutRecursion) {
  constexpr int Million = 1000000;
  WriteRepeated("open.s", ";#IFDEF A", Million);
  WriteRepeated("close.s", ";#ENDIF", Million);
  WriteFile("inner.s", CrLf({"\tINNER"}));
  WriteFile("next.s", CrLf({"\tNEXT"}));
  // The million IFDEFs, a line and the million ENDIFs; and without the ENDIFs.
  WriteFile("nested.s",
            ReadFile("open.s") + ReadFile("inner.s") + ReadFile("close.s") + CrLf({"\tOUTER"}));
  WriteFile("unclosed.s", ReadFile("open.s") + ReadFile("inner.s"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string err;
  };
  const Case kCases[] = {
      // balanced: the line inside all the blocks and the one after them
      {{"-oout.s", "-dA", "nested.s"}, 0, CrLf({"\tINNER", "\tOUTER"}), ""},
      {{"-oout.s", "nested.s"}, 0, CrLf({"\tOUTER"}), ""},  // the same, switched off
      // never closed: the next module starts afresh
      {{"-oout.s", "unclosed.s", "next.s"}, 0, CrLf({"\tNEXT"}), ""},
      // the first ENDIF closes the base block, the second finds nothing,
      // and the failed run leaves no output
      {{"-oout.s", "-q", "inner.s", "close.s"}, 1, "<missing>", ""},
      {{"-oout.s", "close.s"}, 1, "<missing>", "Corrupted stack.\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    RunResult run = RunBinary(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(ReadFile("out.s"), c.output);
    EXPECT_EQ(run.err, c.err);
    unlink("out.s");
  }
}

// Lists L0000.LST to L4999.LST, each naming the next; the last names a.s.
void WriteListChain(int depth) {
  for (int k = 0; k < depth; ++k) {
    char name[16], next[16];
    std::snprintf(name, sizeof name, "L%04d.LST", k);
    std::snprintf(next, sizeof next, "L%04d.LST", k + 1);
    WriteFile(name, k + 1 < depth ? CrLf({"-L" + std::string(next)}) : CrLf({"a.s"}));
  }
  WriteFile("a.s", CrLf({"\tA"}));
}

void AllowFewOpenFiles() {
  rlimit limit{64, 64};
  setrlimit(RLIMIT_NOFILE, &limit);
}

void AllowManyOpenFiles() {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(BadInput, FiveThousandNestedListsAreReadOrStopClearly) {
  constexpr int Depth = 5000;
  WriteListChain(Depth);
  const std::vector<std::string> before = ListFiles();

  // Each list stays open while the lists inside it are read, so too few file
  // descriptors end the run through a fatal stop that says so.
  RunResult stopped = RunBinary({"-oout.s", "-lL0000.LST"}, AllowFewOpenFiles);
  EXPECT_EQ(stopped.status, 1) << stopped.err;
  EXPECT_EQ(stopped.err.rfind("\r\nCannot ", 0), 0u) << stopped.err;
  EXPECT_NE(stopped.err.find("Too many open files."), std::string::npos) << stopped.err;
  EXPECT_EQ(ListFiles(), before) << "nothing made, nothing left behind";

  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < Depth + 100) {
    GTEST_SKIP() << "the hard limit of " << limit.rlim_max << " open files is below the chain";
  }
  RunResult read = RunBinary({"-oout.s", "-lL0000.LST"}, AllowManyOpenFiles);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(ReadFile("out.s"), CrLf({"\tA"}));
}

}  // namespace
