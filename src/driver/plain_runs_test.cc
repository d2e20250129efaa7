// Tests of runs of plain lines: whole modules merged through ProcessModule
// with the 16-byte and the 32-byte scan give what reading line by line gives,
// and the counts and traced lines of -v and -w match the output.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/options.h"
#include "directives/symbol_list.h"
#include "driver/process_module.h"
#include "fuzz_support.h"
#include "lines/lines.h"
#include "support.h"

namespace {

// Long modules, several buffers each, of seeded random lines: labels,
// instructions with and without remarks, quoted semicolons, blank and empty
// lines, directives in nested blocks, NULs, the odd very long line. Each line
// ends with CR LF, now and then with a lone CR, a lone LF or CR NUL LF.
std::string RandomModule(unsigned seed) {
  static const char* const kLines[] = {
      "start:",
      "\tmove.l\td0,d1",
      "\tmove.l\td0,d1\t; copy it   ",
      "; a remark",
      "   ",
      "\tdc.b\t\"A;B\",0 ; text",
      "\tdc.b\t\"A;#B\"",
      "*  star remark ;",
      "",
      "\tnop ;",
      ";",
      ";#",
      ";# ",
      ";#NOTHING AT ALL",
  };
  static const char* const kSymbols[] = {"PAL", "NTSC", "SOUND", "LOCAL"};
  std::mt19937 random(seed);
  auto pick = [&random](std::size_t count) { return std::size_t(random() % count); };
  std::string module;
  int depth = 0;
  while (module.size() < 900 * 1024) {
    std::string line;
    std::size_t roll = pick(100);
    if (roll < 4) {
      static const char* const kWords[] = {";#IFDEF ", ";#ifndef ", "  ;#DEFINE ", ";#UNDEF "};
      std::size_t word = pick(4);
      line = std::string(kWords[word]) + kSymbols[pick(4)];
      if (word < 2) ++depth;
    } else if (roll < 6 && depth > 0) {
      line = "\tnop\t;#ELSE";
    } else if (roll < 10 && depth > 0) {
      line = ";#ENDIF";
      --depth;
    } else if (roll == 10 && pick(40) == 0) {
      line = std::string(300 * 1024 + pick(1000), 'x');  // longer than a buffer
    } else {
      line = kLines[pick(sizeof kLines / sizeof *kLines)];
    }
    if (roll == 11) line.insert(pick(line.size() + 1), 1, '\0');
    module += line;
    std::size_t end = pick(50);
    module += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? std::string("\r\0\n", 3) : "\r\n";
  }
  return module;
}

// The same lines with other line ends: the k-th line end becomes ends[k %
// ends.size()]. With "\r" alone every line takes the line-by-line path, since
// a lone CR ends every run; with "\n" alone, or CR LF and LF in turn, the
// lines go by in runs.
std::string WithLineEnds(const std::string& module, const std::vector<std::string>& ends) {
  std::string result;
  std::size_t count = 0;
  for (std::size_t k = 0; k < module.size(); ++k) {
    char c = module[k];
    if (c == '\r' || c == '\n') {
      std::size_t next = k + 1;
      while (c == '\r' && next < module.size() && module[next] == '\0') ++next;
      if (c == '\r' && next < module.size() && module[next] == '\n') k = next;
      result += ends[count++ % ends.size()];
    } else {
      result += c;
    }
  }
  return result;
}

const std::vector<std::string> kLineByLine = {"\r"};
const std::vector<std::string> kLineFeeds = {"\n"};
const std::vector<std::string> kMixedEnds = {"\r\n", "\n", "\n", "\r\n", "\r\n"};

// Whole runs of plain lines are passed on in one piece; the output must be
// byte for byte what the line-by-line path gives. Both ways of finding runs
// (16 and, where the processor has it, 32 bytes at a time) are tried: a run
// always takes the processor's own way, so the merges here go through
// ProcessModule with the way chosen, as a run with the same options makes them.
class PlainRunTest : public ScratchTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // A fresh FileAccess finds runs 32 bytes at a time exactly where the processor can.
    if (GetParam() && !FileAccess().Scans.wide) {
      GTEST_SKIP() << "the processor has no AVX2";
    }
  }

  // What a merge gave.
  struct Merged {
    bool finished = true;              // every module was merged
    std::string message;               // why not
    std::vector<ModuleLines> modules;  // each module's counts, up to the one that failed
    LineTrace trace;                   // the traced line, when there is one
  };

  // Merges the modules into output as a run with the options mode (command-line
  // arguments) does, with the way of finding runs under test; counting counts
  // every line, as -v and -w do. With traced (-w) nothing is opened or written.
  Merged Merge(const std::vector<std::string>& modules, const std::string& output,
               const std::vector<std::string>& mode, bool counting, std::uint64_t traced = 0) {
    const Options options = ReadOptions(ReadCommandLine(mode));
    const LineModes modes{options.NoDirectives, options.CommentMode, options.SmallMode};
    FileAccess files;
    files.Scans.wide = GetParam();
    DirectiveState directives;
    directives.SymbolList = SeedSymbolList(options.Symbols);
    Merged merged;
    OpenedFile out;
    out.requestedName = output;
    out.path = output;
    out.mode = OpenMode::Write;
    if (traced == 0) {
      EXPECT_TRUE(OpenFile(files, out, merged.message)) << merged.message;
    }
    std::uint64_t written = 0;
    if (traced != 0) merged.trace.Lines.push_back({traced});
    for (const std::string& name : modules) {
      ModuleLines lines;
      lines.write = traced == 0;
      lines.countRuns = counting;
      lines.module = merged.modules.size();
      lines.outputBefore = written;
      if (traced != 0) lines.trace = &merged.trace;
      merged.finished =
          ProcessModule(UpperCase(name), out, modes, files, directives, lines, merged.message);
      merged.modules.push_back(lines);
      // A failed run leaves its files as they stand; the table closes them.
      if (!merged.finished) return merged;
      written += lines.written;
    }
    if (traced == 0) CloseFile(files, out);
    return merged;
  }
};

INSTANTIATE_TEST_SUITE_P(Scans, PlainRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& scan) {
                           return scan.param ? "Wide" : "Narrow";
                         });

// The same modules with CR LF line ends (and the odd other one), with LF
// alone, and with both in turn, against the line-by-line path.
TEST_P(PlainRunTest, PlainRunsGiveWhatLineByLineReadingGives) {
  for (unsigned seed = 1; seed <= 2; ++seed) {
    const std::string modules[] = {RandomModule(seed), RandomModule(seed + 10)};
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      WriteFile("a" + n + ".s", modules[k]);
      WriteFile("b" + n + ".s", WithLineEnds(modules[k], kLineFeeds));
      WriteFile("c" + n + ".s", WithLineEnds(modules[k], kMixedEnds));
      WriteFile("r" + n + ".s", WithLineEnds(modules[k], kLineByLine));
    }
    const std::vector<std::vector<std::string>> kModes = {
        {"-n"},          {"-n", "-s"}, {}, {"-s"}, {"-c"}, {"-s", "-c"}, {"-dPAL", "-dSOUND"},
        {"-dNTSC", "-c"}};
    for (const auto& mode : kModes) {
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << " mode " << testing::PrintToString(mode));
      Merged r = Merge({"r1.s", "r2.s"}, "r.out", mode, false);
      EXPECT_TRUE(r.finished) << r.message;
      std::string expected = ReadFile("r.out");
      ASSERT_GT(expected.size(), 100000u);
      for (const char* variant : {"a", "b", "c"}) {
        SCOPED_TRACE(variant);
        Merged merged = Merge({std::string(variant) + "1.s", std::string(variant) + "2.s"}, "v.out",
                              mode, false);
        EXPECT_EQ(r.finished, merged.finished);
        EXPECT_TRUE(expected == ReadFile("v.out")) << "outputs differ";
      }
    }
  }
}

// The lines of a merged output; each ends with CR LF and holds no CR or LF.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = output.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(output.substr(start, end - start));
  }
  return lines;
}

// -v counts what the line rules read and what reaches the output, and -w
// names for an output line the module line it was shaped from: that line as
// it stands, commented out, or without its comment. Runs of plain lines are
// counted too, so the modules are long and both ways of finding runs are
// tried; what a run prints must match what the merge counted.
TEST_P(PlainRunTest, CountsAndTracedLinesMatchTheOutput) {
  const std::string modules[] = {RandomModule(3), WithLineEnds(RandomModule(4), kMixedEnds)};
  WriteFile("a1.s", modules[0]);
  WriteFile("a2.s", modules[1]);
  const std::vector<std::string> moduleLines[] = {PlainLines(modules[0]), PlainLines(modules[1])};
  const std::string names[] = {"A1.S", "A2.S"};
  const std::vector<std::vector<std::string>> kModes = {
      {"-n"}, {"-n", "-s"}, {}, {"-s"}, {"-c"}, {"-s", "-c"}, {"-dPAL", "-dSOUND"}};
  for (const auto& mode : kModes) {
    SCOPED_TRACE(testing::PrintToString(mode));
    Merged counted = Merge({"a1.s", "a2.s"}, "a.out", mode, true);
    ASSERT_TRUE(counted.finished) << counted.message;
    ASSERT_EQ(2u, counted.modules.size());
    std::vector<std::string> output = OutputLines(ReadFile("a.out"));
    std::uint64_t written[2] = {};
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(moduleLines[k].size(), counted.modules[k].read) << names[k];
      written[k] = counted.modules[k].written;
    }
    ASSERT_EQ(output.size(), written[0] + written[1]);

    std::vector<std::string> arguments = {"-oc.out", "-v", "a1.s", "a2.s"};
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    RunResult run = RunInProcess(arguments);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(ReadFile("c.out") == ReadFile("a.out")) << "outputs differ";
    for (int k = 0; k < 2; ++k) {
      EXPECT_NE(std::string::npos,
                run.out.find("  " + names[k] + ": " + std::to_string(moduleLines[k].size()) +
                             " lines read, " + std::to_string(written[k]) + " written.\r\n"))
          << run.out;
    }

    std::mt19937 random(7);
    std::vector<std::uint64_t> traced = {1, written[0], written[0] + 1, output.size()};
    for (int k = 0; k < 12; ++k) traced.push_back(1 + random() % output.size());
    for (std::uint64_t n : traced) {
      SCOPED_TRACE(n);
      Merged tracing = Merge({"a1.s", "a2.s"}, "b.out", mode, true, n);
      ASSERT_TRUE(tracing.finished) << tracing.message;
      std::size_t module = n <= written[0] ? 0 : 1;
      ASSERT_EQ(1u, tracing.trace.Next) << "the line is found";
      EXPECT_EQ(module, tracing.trace.Lines[0].Module);
      std::uint64_t from = tracing.trace.Lines[0].From;
      ASSERT_GE(from, 1u);
      ASSERT_LE(from, moduleLines[module].size());
      const std::string& line = moduleLines[module][from - 1];
      const std::string& text = output[n - 1];
      std::string scratch;
      EXPECT_TRUE(text == line || text == ";" + line || text == StripComment(line, scratch))
          << testing::PrintToString(text) << " from " << testing::PrintToString(line);

      arguments[0] = "-ob.out";
      arguments[1] = "-w" + std::to_string(n);
      run = RunInProcess(arguments);
      ASSERT_EQ(0, run.status) << run.err;
      EXPECT_NE(std::string::npos,
                run.out.find("  Output line " + std::to_string(n) + " comes from " + names[module] +
                             ", line " + std::to_string(from) + ".\r\n"))
          << run.out;
    }
    EXPECT_EQ("<missing>", ReadFile("b.out"));

    Merged past = Merge({"a1.s", "a2.s"}, "b.out", mode, true, output.size() + 1);
    ASSERT_TRUE(past.finished) << past.message;
    EXPECT_EQ(0u, past.trace.Next);
    EXPECT_EQ(0u, past.trace.Lines[0].From);
    arguments[1] = "-w" + std::to_string(output.size() + 1);
    run = RunInProcess(arguments);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.err.find("Output has only " + std::to_string(output.size()) + " lines."));
  }
}

// Line ends, empty lines and directives placed just around the end of a read
// (the reader takes 256 KiB at a time) and the 64-byte blocks it judges, in
// modules of CR LF lines and of LF lines, against the line-by-line path.
TEST_P(PlainRunTest, PlainRunsAtTheEdgeOfARead) {
  const std::string kTails[] = {
      "\r\n\r\nB\r\n", "\r\n;#IFDEF X\r\nB\r\n;#ENDIF\r\n", "\r\r\nB\r\n",
      "\n\r\nB\r\n",   std::string("\r\0\nB\r\n", 6),       ";#ELSE\r\nB\r\n",
      "\n\nB\n",       "\r\n\nB\n",                         "\n\rB\n",
      "\rB\n"};
  const std::size_t kRead = 256 * 1024;
  for (const std::string& tail : kTails) {
    for (std::size_t shift = 0; shift < 6; ++shift) {
      std::string start;
      while (start.size() < kRead - 70) start += "\tnop\r\n";
      start += std::string(kRead - 5 + shift - start.size(), 'x');
      WriteFile("a.s", start + tail + "C\r\n");
      WriteFile("b.s", WithLineEnds(start, kLineFeeds) + tail + "C\n");
      WriteFile("r.s", WithLineEnds(start + tail + "C\r\n", kLineByLine));
      for (const char* mode : {"-n", "-c", "-s"}) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(tail) << " shift " << shift << " " << mode);
        Merged r = Merge({"r.s"}, "r.out", {mode}, false);
        for (const char* variant : {"a", "b"}) {
          Merged merged = Merge({std::string(variant) + ".s"}, "v.out", {mode}, false);
          EXPECT_EQ(r.finished, merged.finished) << variant;
          EXPECT_TRUE(ReadFile("r.out") == ReadFile("v.out")) << variant << ": outputs differ";
        }
      }
    }
  }
}

// Empty lines, lines that are all comment, runs of empty lines and lines
// whose ends change kind, each pattern repeated after a line that grows by
// one byte a time, so that its line ends fall on every place of the 64-byte
// blocks the scans judge; and a module made of nothing but empty lines,
// longer than a read. With the pattern's own line ends, LF, both in turn,
// and line by line; written and counted as -v counts.
TEST_P(PlainRunTest, EmptyLinesAndCommentLinesAtBlockEdges) {
  struct Shape {
    const char* name;
    std::string lines;  // repeated after each growing line
    std::size_t repeats;
    const char* growingEnd = "\r\n";  // how the growing line ends
  };
  const Shape kShapes[] = {
      {"one empty line after each", "\r\n", 140},
      {"two and three empty lines", "\tnop\r\n\r\n\r\nB\r\n\r\n\r\n\r\n", 140},
      {"empty lines around a block", "\r\n;#IFDEF PAL\r\n\r\nB\r\n;#ENDIF\r\n\r\n", 140},
      {"lines that are all comment", "; a remark\r\n\t; remark\r\n   ;\r\n;\r\n", 140},
      {"comment lines among empty lines", "\r\n; remark\r\n\r\n  ;x\r\nB ; c\r\n\r\n", 140},
      {"quoted semicolons and empty lines", "\tdc.b\t\";\"\r\n\r\n  \"a;b\" ; c\r\n\r\n", 140},
      {"one CR LF line among LF lines, after each directive",
       "\tnop\n" + std::string(20, 'z') + "\r\n" + std::string(80, 'w') + "\n\tnop\n;#DEFINE X\n",
       140, "\n"},
      {"more empty lines than a run notes", "A\r\n\r\n", 3000},
      {"nothing but empty lines", "\r\n", 150000},
  };
  const std::vector<std::vector<std::string>> kModes = {
      {"-n"}, {}, {"-s"}, {"-c"}, {"-s", "-c"}, {"-dPAL"}, {"-n", "-s"}};
  for (const Shape& shape : kShapes) {
    std::string module;
    for (std::size_t k = 0; k < shape.repeats; ++k) {
      if (shape.repeats < 1000) module += std::string(k % 70, 'y') + shape.growingEnd;
      module += shape.lines;
    }
    WriteFile("a.s", module);
    WriteFile("b.s", WithLineEnds(module, kLineFeeds));
    WriteFile("c.s", WithLineEnds(module, kMixedEnds));
    WriteFile("r.s", WithLineEnds(module, kLineByLine));
    for (const auto& mode : kModes) {
      for (bool counting : {false, true}) {
        SCOPED_TRACE(testing::Message() << shape.name << " mode " << testing::PrintToString(mode)
                                        << (counting ? " counted" : ""));
        Merged r = Merge({"r.s"}, "r.out", mode, counting);
        ASSERT_TRUE(r.finished) << r.message;
        for (const char* variant : {"a", "b", "c"}) {
          SCOPED_TRACE(variant);
          Merged merged = Merge({std::string(variant) + ".s"}, "v.out", mode, counting);
          ASSERT_TRUE(merged.finished) << merged.message;
          EXPECT_TRUE(ReadFile("r.out") == ReadFile("v.out")) << "outputs differ";
          if (counting) {
            EXPECT_EQ(r.modules[0].read, merged.modules[0].read);
            EXPECT_EQ(r.modules[0].written, merged.modules[0].written);
          }
        }
      }
    }
  }
}

}  // namespace
