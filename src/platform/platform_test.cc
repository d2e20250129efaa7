// Tests of the DOS stand-ins: the line reader and writer, name lookup, the
// three command forms, refusals, the clock and the console.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace {

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The read buffer's size; lines and line ends may straddle its boundary.
constexpr std::size_t ReadBufferSize = 256 * 1024;

// The number of descriptors this process has open.
std::size_t OpenDescriptors() { return ListFiles("/proc/self/fd").size(); }

// Each test has its own table of file numbers and its own listings, as a run has.
class PlatformTest : public ScratchTest {
 protected:
  // Every line of a file holding bytes, as the reader gives them.
  std::vector<std::string> LinesOf(const std::string& bytes) {
    WriteFile("in.txt", bytes);
    int number = LowestFreeFileNumber(files_);
    OpenForReading(files_, listings_, number, "in.txt");
    std::vector<std::string> lines;
    std::string_view line;
    while (ReadLine(files_, number, line)) lines.emplace_back(line);
    EXPECT_FALSE(ReadLine(files_, number, line)) << "the end stays the end";
    CloseFileNumber(files_, number);
    return lines;
  }

  FileTable files_;
  DirectoryListings listings_;
};

TEST_F(PlatformTest, ReadLineFollowsTheLineEndRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"", {}},                                         // an empty file has no lines
      {Bytes("A\r\nB\r\n"), {"A", "B"}},                // CR LF
      {Bytes("A\rB\r"), {"A", "B"}},                    // lone CR
      {Bytes("A\nB\n"), {"A", "B"}},                    // lone LF
      {Bytes("A\r\nB"), {"A", "B"}},                    // last line without a line end
      {Bytes("A\r\n"), {"A"}},                          // no empty line after the last end
      {Bytes("\r\n\r\nA\r\n\r\n"), {"", "", "A", ""}},  // empty lines kept
      {Bytes("\r"), {""}},
      {Bytes("\n"), {""}},
      {Bytes("A\n\rB"), {"A", "", "B"}},  // LF CR is two line ends
      {Bytes("A\r\rB"), {"A", "", "B"}},
      {Bytes("A\r\n\nB"), {"A", "", "B"}},
      {Bytes("A\r\0\nB"), {"A", "B"}},  // CR NUL LF is one line end
      {Bytes("A\r\0\0\nB\0"), {"A", "B"}},
      {Bytes("A\0B\0\r\nC"), {"AB", "C"}},  // NUL dropped inside a line
      {Bytes("\0A"), {"A"}},                // ... and before one
      {Bytes("\0\0"), {}},                  // NULs alone make no line
      {Bytes("A\r\0"), {"A"}},
      {Bytes("A\032B\r\n"), {"A"}},  // Ctrl-Z ends the file
      {Bytes("A\0B\032C"), {"AB"}},  // ... also after a NUL
      {Bytes("\032A\r\n"), {}},      // ... also as the first byte
      {Bytes("A\r\n\032B"), {"A"}},
      {Bytes("A\r\032\nB"), {"A"}},
      {Bytes("A\tB  \377\r\n"), {"A\tB  \377"}},  // other bytes kept as they are
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, LinesOf(c.bytes));
  }
}

TEST_F(PlatformTest, ReadLineAcrossTheReadBuffer) {
  const std::string longLine(ReadBufferSize + 1000, 'x');
  const std::string filler(ReadBufferSize - 1, 'a');  // its line end straddles the boundary
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"a line longer than the buffer", longLine + "\r\nB", {longLine, "B"}},
      {"a line longer than the buffer, no line end", "A\r\n" + longLine, {"A", longLine}},
      {"CR LF split by the boundary", filler + "\r\nB\r\n", {filler, "B"}},
      {"CR NUL LF split by the boundary", filler + Bytes("\r\0\nB"), {filler, "B"}},
      {"a NUL at the boundary", filler + Bytes("\0") + "b\r\nC", {filler + "b", "C"}},
      {"a long line holding a NUL", "y" + Bytes("\0") + longLine, {"y" + longLine}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, LinesOf(c.bytes));
  }
}

TEST(CountLineFeeds, CountsEveryLineFeedAtAnyLengthAndOffset) {
  // Long enough for the counters to be emptied more than once on the way.
  std::string text;
  for (std::size_t k = 0; text.size() < 3 * 255 * 16 + 100; ++k) {
    text += k % 7 == 0 ? "\n\n\n" : k % 3 == 0 ? "\tnop\r\n" : "x\r";
  }
  for (std::size_t start : {0, 1, 15, 17}) {
    for (std::size_t size : {0, 1, 15, 16, 17, 255 * 16, 255 * 16 + 1, 3 * 255 * 16}) {
      std::string_view part = std::string_view(text).substr(start, size);
      SCOPED_TRACE(testing::Message() << start << " " << size);
      EXPECT_EQ(static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')),
                CountLineFeeds(part));
    }
  }
  EXPECT_EQ(4080u, CountLineFeeds(std::string(4080, '\n')));  // each counter at 255
}

TEST_F(PlatformTest, WriteLineAddsCrLfAndWritesLongLinesWhole) {
  const std::vector<std::string> lines = {
      "A",
      "",
      "B\tC  ",
      std::string(ReadBufferSize - 2, 'f'),  // exactly fills the buffer with its line end
      std::string(ReadBufferSize - 1, 'g'),
      std::string(ReadBufferSize, 'h'),
      std::string(3 * ReadBufferSize, 'i'),
      Bytes("\0Z\032"),
  };
  int number = LowestFreeFileNumber(files_);
  ASSERT_EQ(Creation::Made, CreateForWriting(files_, number, "out.txt"));
  for (const std::string& line : lines) WriteLine(files_, number, line);
  CloseFileNumber(files_, number);
  EXPECT_TRUE(ReadFile("out.txt") == CrLf(lines)) << "the written bytes differ";
}

TEST_F(PlatformTest, CreateForWritingNeverTakesAnExistingFile) {
  WriteFile("00000001.TMP", "mine");
  int number = LowestFreeFileNumber(files_);
  EXPECT_EQ(Creation::NameTaken, CreateForWriting(files_, number, "00000001.TMP"));
  EXPECT_EQ("mine", ReadFile("00000001.TMP"));
  EXPECT_EQ(number, LowestFreeFileNumber(files_)) << "nothing was opened";
}

TEST_F(PlatformTest, CloseAllFilesKeepsWhatWasWritten) {
  int number = LowestFreeFileNumber(files_);
  ASSERT_EQ(Creation::Made, CreateForWriting(files_, number, "out.txt"));
  WriteLine(files_, number, "A");
  CloseAllFiles(files_);
  EXPECT_EQ("A\r\n", ReadFile("out.txt"));
  EXPECT_EQ(number, LowestFreeFileNumber(files_));
}

// The numbers of one table are nobody else's: two tables number from 1 each,
// read their own files, and a table that goes closes what it still holds.
TEST_F(PlatformTest, FileTablesAreIndependentValues) {
  WriteFile("a.s", "A1\r\nA2\r\n");
  WriteFile("b.s", "B1\r\nB2\r\n");
  const std::size_t before = OpenDescriptors();
  {
    FileTable other;
    OpenForReading(files_, listings_, LowestFreeFileNumber(files_), "A.S");
    EXPECT_EQ(1, LowestFreeFileNumber(other));
    OpenForReading(other, listings_, LowestFreeFileNumber(other), "B.S");
    ASSERT_EQ(Creation::Made, CreateForWriting(other, 2, "out.txt"));
    std::string_view a, b;
    for (const char* expected : {"1", "2"}) {
      ASSERT_TRUE(ReadLine(files_, 1, a));
      ASSERT_TRUE(ReadLine(other, 1, b));
      EXPECT_EQ(std::string("A") + expected, a);
      EXPECT_EQ(std::string("B") + expected, b);
      WriteLine(other, 2, b);
    }
    CloseFileNumber(files_, 1);
    EXPECT_EQ(1, LowestFreeFileNumber(files_));
    EXPECT_EQ(3, LowestFreeFileNumber(other));
  }
  EXPECT_EQ(before, OpenDescriptors()) << "the table that went closed its files";
  EXPECT_EQ("B1\r\nB2\r\n", ReadFile("out.txt")) << "... keeping what was written";
}

TEST_F(PlatformTest, ResolveNameFindsEachComponentCaseInsensitively) {
  WriteFile("Foo.s", "");
  WriteFile("fOO.s", "");
  WriteFile("Sub/Inner.s", "");
  WriteFile("c:/x.s", "");
  struct Case {
    std::string name;
    std::string resolved;
  };
  const Case kCases[] = {
      {"fOO.s", "fOO.s"},  // an exact match wins
      {"FOO.S", "Foo.s"},  // else the first match in byte order
      {"foo.s", "Foo.s"},
      {"SUB\\INNER.S", "Sub/Inner.s"},  // "\" separates components
      {"SUB/INNER.S", "Sub/Inner.s"},
      {"\"SUB\\INNER.S\"", "Sub/Inner.s"},    // double quotes removed
      {"\"SUB\"\\IN\"NER.S", "Sub/Inner.s"},  // wherever they stand
      {"SUB\\\\INNER.S", "Sub/Inner.s"},      // empty components skipped
      {"./SUB/INNER.S", "./Sub/Inner.s"},
      {"C:\\X.S", "c:/x.s"},                             // a drive letter is an ordinary part
      {"NODIR\\INNER.S", "NODIR/INNER.S"},               // a missing directory: spelling kept
      {"SUB\\NOFILE.S", "Sub/NOFILE.S"},                 // a missing file in a found directory
      {dir_ + "\\SUB\\INNER.S", dir_ + "/Sub/Inner.s"},  // a leading "\" or "/" is absolute
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.resolved, ResolveName(listings_, c.name));
  }
}

TEST_F(PlatformTest, RegularFilesAndDirectoryEntries) {
  WriteFile("Sub/Inner.s", "");
  WriteFile("00000007.tmp", "");
  EXPECT_TRUE(IsRegularFile(listings_, "SUB\\INNER.S"));
  EXPECT_FALSE(IsRegularFile(listings_, "SUB"));
  EXPECT_FALSE(IsRegularFile(listings_, "INNER.S"));
  EXPECT_TRUE(CurrentDirectoryHas(listings_, "00000007.TMP"));
  EXPECT_TRUE(CurrentDirectoryHas(listings_, "SUB"));
  EXPECT_FALSE(CurrentDirectoryHas(listings_, "INNER.S"));
  EXPECT_FALSE(CurrentDirectoryHas(listings_, "00000008.TMP"));
}

TEST_F(PlatformTest, ResolveOutputNamePrefersTheTypedSpelling) {
  WriteFile("Foo.s", "");
  WriteFile("fOO.s", "");
  WriteFile("Out.s", "");
  WriteFile("Sub/Inner.s", "");
  struct Case {
    const char* requested;
    const char* typed;
    const char* resolved;
  };
  const Case kCases[] = {
      {"FOO.S", "fOO.s", "fOO.s"},  // typed spelling first
      {"FOO.S", "foo.s", "Foo.s"},  // then case-insensitively
      {"OUT.S", "oUT.s", "Out.s"},
      {"NEW.S", "New.s", "New.s"},                      // neither: created as typed
      {"\"MY OUT.S\"", "\"My Out.s\"", "My Out.s"},     // quotes removed
      {"SUB\\INNER.S", "sub\\inner.s", "Sub/Inner.s"},  // found through its directories
      {"SUB\\NEW.S", "sub\\New.s", "Sub/New.s"},        // new, in the found directory
      {"NODIR\\NEW.S", "NoDir\\New.s", "NoDir/New.s"},  // directory missing: as typed
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.resolved, ResolveOutputName(listings_, c.requested, c.typed));
  }
  EXPECT_EQ((std::vector<std::string>{"Foo.s", "Out.s", "Sub", "fOO.s"}), ListFiles());
}

TEST_F(PlatformTest, DiskPathIsTheRealPathUnderTheCurrentDirectory) {
  WriteFile("Sub/Inner.s", "");
  WriteFile("Main.s", "");
  ASSERT_EQ(0, symlink("Sub/Inner.s", "link.s"));
  ASSERT_EQ(0, symlink("Sub", "Alias"));
  char* current = getcwd(nullptr, 0);  // the scratch directory, its links resolved
  const std::string here = current;
  free(current);
  std::string parent = here.substr(0, here.find_last_of('/'));
  struct Case {
    std::string name;
    std::string path;
  };
  const Case kCases[] = {
      {"MAIN.S", "Main.s"},                     // the letter case on disk
      {"\"SUB\\INNER.S\"", "Sub/Inner.s"},     // quotes and "\" as the file is opened
      {"./SUB/../MAIN.S", "Main.s"},            // "." and ".." resolved
      {"LINK.S", "Sub/Inner.s"},                // links resolved
      {"ALIAS\\INNER.S", "Sub/Inner.s"},
      {dir_ + "/main.s", "Main.s"},             // an absolute name under the directory
      {"../" + here.substr(parent.size() + 1) + "/MAIN.S", "Main.s"},
      {"NOFILE.S", "NOFILE.S"},                 // no file: the name as resolved
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.path, DiskPath(listings_, c.name));
  }
  // Outside the current directory the path stays absolute.
  ASSERT_EQ(0, chdir("Sub"));
  ForgetDirectories(listings_);
  EXPECT_EQ(here + "/Main.s", DiskPath(listings_, "..\\MAIN.S"));
  EXPECT_EQ("Inner.s", DiskPath(listings_, "INNER.S"));
  ASSERT_EQ(0, chdir(dir_.c_str()));
  ForgetDirectories(listings_);
}

TEST_F(PlatformTest, IfExistFormAnswersForRegularFilesAndWritesNothing) {
  WriteFile("a.s", "");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  const std::vector<std::string> before = ListFiles();
  struct Case {
    const char* name;
    bool exists;
  };
  const Case kCases[] = {
      {"A.S", true},           // found case-insensitively
      {"\"SUB\\B.S\"", true},  // quotes removed, "\" separates
      {"MISSING.S", false},
      {"SUB", false},         // a directory is no file
      {"PIPE.S", false},      // nor is a FIFO
      {"A.S;RM A.S", false},  // a name with shell characters is only a name
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, ShellIfExists(listings_, c.name));
    EXPECT_EQ(before, ListFiles()) << "no file is written";
  }
  EXPECT_EQ("", ReadFile("a.s"));
}

// The answer is had without keeping anything open, however often it is asked.
TEST_F(PlatformTest, IfExistFormHoldsNoDescriptor) {
  WriteFile("a.s", "");
  const std::size_t before = OpenDescriptors();
  for (int k = 0; k < 3000; ++k) {
    ASSERT_TRUE(ShellIfExists(listings_, "A.S"));
    ASSERT_FALSE(ShellIfExists(listings_, "B.S"));
  }
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_EQ(1, LowestFreeFileNumber(files_));
  EXPECT_EQ((std::vector<std::string>{"a.s"}), ListFiles());
}

TEST_F(PlatformTest, CopyFormsCopyBytesExactly) {
  const std::string bytes = Bytes("A\r\n\0B\rC\nD\032E\377");
  WriteFile("$(touch x) `y`.s", bytes);
  WriteFile("taken.tmp", "mine");
  WriteFile("Out.s", "OLD");
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(listings_, "\"$(TOUCH X) `Y`.S\"", "1.TMP"));
  EXPECT_EQ(bytes, ReadFile("1.TMP"));
  EXPECT_EQ(Creation::Made, ShellCopyIfExists(listings_, "MISSING.S", "2.TMP"));
  EXPECT_EQ("<missing>", ReadFile("2.TMP")) << "nothing is created for a missing source";
  EXPECT_EQ(Creation::NameTaken, ShellCopyIfExists(listings_, "1.TMP", "taken.tmp"));
  EXPECT_EQ("mine", ReadFile("taken.tmp"));
  ShellCopy(listings_, "1.TMP", "OUT.S", "out.s");  // replaces the output found case-insensitively
  EXPECT_EQ(bytes, ReadFile("Out.s"));
  EXPECT_EQ((std::vector<std::string>{"$(touch x) `y`.s", "1.TMP", "Out.s", "taken.tmp"}),
            ListFiles());
}

// A refusal the program does not test for is thrown with what was tried, on
// which file, and the system's reason; nothing is left open or half made.
TEST_F(PlatformTest, RefusalsCarryTheirReason) {
  WriteFile("a.s", "A\r\n");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    const char* what;
    std::function<void()> attempt;
    std::string reason;
  };
  const Case kCases[] = {
      {"open a missing file", [&] { OpenForReading(files_, listings_, 1, "NO.S"); },
       "Cannot open NO.S: " + missing + "."},
      {"open a directory", [&] { OpenForReading(files_, listings_, 1, "SUB"); },
       "Cannot open SUB: " + std::string(std::strerror(EINVAL)) + "."},
      {"open a FIFO", [&] { OpenForReading(files_, listings_, 1, "PIPE.S"); },
       "Cannot open PIPE.S: " + std::string(std::strerror(EINVAL)) + "."},
      {"create in a missing directory", [&] { CreateForWriting(files_, 1, "nodir/1.TMP"); },
       "Cannot create nodir/1.TMP: " + missing + "."},
      {"output in a missing directory",
       [&] { OpenOutputForWriting(files_, listings_, 1, "NODIR\\OUT.S", "NoDir\\Out.s"); },
       "Cannot create NoDir\\Out.s: " + missing + "."},
      {"output over a directory", [&] { OpenOutputForWriting(files_, listings_, 1, "SUB", "sub"); },
       "Cannot create sub: " + std::string(std::strerror(EISDIR)) + "."},
      {"copy from a missing file", [&] { ShellCopy(listings_, "NO.S", "OUT.S", "Out.s"); },
       "Cannot copy NO.S to Out.s: " + missing + "."},
      {"copy into a missing directory",
       [&] { ShellCopy(listings_, "A.S", "NODIR\\OUT.S", "NoDir\\Out.s"); },
       "Cannot copy A.S to NoDir\\Out.s: " + missing + "."},
      {"delete a missing file", [&] { DeleteFile("NO.S"); },
       "Cannot delete NO.S: " + missing + "."},
  };
  const std::vector<std::string> before = ListFiles();
  const std::size_t descriptors = OpenDescriptors();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string reason = "<nothing thrown>";
    try {
      c.attempt();
    } catch (const Refusal& refusal) {
      reason = refusal.reason;
    }
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ(1, LowestFreeFileNumber(files_)) << "nothing was opened";
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_EQ(before, ListFiles()) << "nothing was made";
  }
}

// Only a directory that takes no new file lets a temporary be done without;
// one that is gone altogether ends the run.
TEST_F(PlatformTest, CreatingInARemovedDirectoryIsRefused) {
  ASSERT_EQ(0, mkdir("gone", 0755));
  ASSERT_EQ(0, chdir("gone"));
  ASSERT_EQ(0, rmdir((dir_ + "/gone").c_str()));
  const std::string reason = "Cannot create 1.TMP: " + std::string(std::strerror(ENOENT)) + ".";
  struct Case {
    const char* what;
    std::function<void()> attempt;
  };
  const Case kCases[] = {
      {"a temporary to write", [&] { CreateForWriting(files_, 1, "1.TMP"); }},
      {"a copy of a source", [&] { ShellCopyIfExists(listings_, dir_ + "/a.s", "1.TMP"); }},
  };
  WriteFile(dir_ + "/a.s", "A\r\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    try {
      c.attempt();
      ADD_FAILURE() << "no refusal";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(reason, refusal.reason);
    }
    EXPECT_EQ(1, LowestFreeFileNumber(files_));
  }
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

TEST(HundredthsSinceMidnight, CountsTheLocalTimeOfDay) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  std::int32_t utc = HundredthsSinceMidnight();
  setenv("TZ", "EAST-5", 1);  // five hours ahead of UTC
  tzset();
  std::int32_t east = HundredthsSinceMidnight();
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  for (std::int32_t value : {utc, east}) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 8639999);
  }
  const std::int32_t day = 8640000, fiveHours = 5 * 3600 * 100;
  std::int32_t clock = static_cast<std::int32_t>(std::time(nullptr) % 86400 * 100);
  EXPECT_NEAR(0, ((utc - clock) % day + day + day / 2) % day - day / 2, 200) << "utc " << utc;
  std::int32_t shift = ((east - utc) % day + day) % day;
  EXPECT_NEAR(fiveHours, shift, 100) << "utc " << utc << ", east " << east;
}

TEST(PrintLine, WholeLinesEndWithCrLfOnTheirStreams) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  PrintLine("  Done.");
  PrintErrorLine("");
  PrintErrorLine("Output file not specified.");
  EXPECT_EQ("  Done.\r\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("\r\nOutput file not specified.\r\n", testing::internal::GetCapturedStderr());
}

}  // namespace
