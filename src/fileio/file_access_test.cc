// Tests of temporary names, the existence test, and opening and closing files
// directly or through a temporary, in a scratch directory.
#include "fileio/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/errors.h"
#include "platform/platform.h"
#include "support.h"

namespace {

class FileAccessTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ResetProgramState();
  }

  // Every line of an open file.
  static std::vector<std::string> ReadLines(int number) {
    std::vector<std::string> lines;
    std::string_view line;
    while (ReadLine(number, line)) lines.emplace_back(line);
    return lines;
  }
};

bool IsTempName(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".TMP") != 0) return false;
  return name.find_first_not_of("0123456789") == 8;
}

TEST(NeedsShortName, QuotedNamesAndRunsOfNineOrMore) {
  struct Case {
    const char* name;
    bool needed;
  };
  const Case kCases[] = {
      {"\"A\"", true},               // quoted, however short
      {"\"", true},                  // a quote alone
      {"", false},                   // empty
      {"ABCDEFGH", false},           // eight in a row
      {"ABCDEFGHI", true},           // nine in a row
      {"ABCDEFGH.ASM", false},       // eight and an extension
      {"ABCDEFGHI.ASM", true},       // nine before the dot
      {"FILE.ABCDEFGHI", true},      // the extension is a run like any other
      {"C:\\ABCDEFGH\\X.S", false},  // ":" and "\" end a run
      {"ABCDEFGH:ABCDEFGH", false},  // so does ":" alone
      {"ABCD\"EFGHI", true},         // a quote inside counts as a character
      {"SUBDIR/ABC.S", false},       // "/" ends a run as "\" does
      {"SUBDIRECTORY/ABC.S", true},  // a long directory needs a temporary too
      {"A.B.C.D", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.needed, NeedsShortName(c.name));
  }
}

TEST_F(FileAccessTest, MakeTempNameCountsOnFromTheSeed) {
  struct Case {
    std::int32_t seed;
    std::vector<std::string> names;  // the seeded call, then unseeded ones
  };
  const Case kCases[] = {
      {4711, {"00004711.TMP", "00004712.TMP", "00004713.TMP", "00004714.TMP"}},
      {99999998, {"99999998.TMP", "99999999.TMP", "00000000.TMP", "00000001.TMP"}},  // wraps
      {0, {"00000000.TMP", "00000001.TMP"}},
      {8639999, {"08639999.TMP", "08640000.TMP"}},  // the last seed of a day
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(c.names[0], MakeTempName("", 1, c.seed));
    EXPECT_EQ(c.seed, TempCounter);
    for (std::size_t k = 1; k < c.names.size(); ++k) EXPECT_EQ(c.names[k], MakeTempName("", 0, 0));
  }
  EXPECT_TRUE(ListFiles().empty()) << "no name without a source creates a file";
}

TEST_F(FileAccessTest, MakeTempNameSkipsNamesAlreadyThere) {
  WriteFile("00004712.tmp", "mine");
  WriteFile("00004713.TMP", "mine too");
  MakeTempName("", 1, 4711);
  EXPECT_EQ("00004714.TMP", MakeTempName("", 0, 0));
  EXPECT_EQ(4714, TempCounter);
  EXPECT_FALSE(FileExists("A.S"));  // the existence test's temporary is the next free name
  EXPECT_EQ(4715, TempCounter);
  EXPECT_EQ("mine", ReadFile("00004712.tmp"));
  EXPECT_EQ("mine too", ReadFile("00004713.TMP"));
  EXPECT_EQ((std::vector<std::string>{"00004712.tmp", "00004713.TMP"}), ListFiles());
}

TEST_F(FileAccessTest, MakeTempNameSkipsANameThatAppearsDuringTheRun) {
  MakeTempName("", 1, 4711);
  EXPECT_EQ("00004712.TMP", MakeTempName("", 0, 0));  // the directory has been looked at
  WriteFile("00004713.tmp", "another program's");
  EXPECT_EQ("00004714.TMP", MakeTempName("", 0, 0));
  EXPECT_EQ("another program's", ReadFile("00004713.tmp"));
}

TEST_F(FileAccessTest, MakeTempNameCopiesAnExistingSource) {
  const std::string bytes("A\r\n\0\032B\n", 7);
  WriteFile("long source.s", bytes);
  MakeTempName("", 1, 10);
  EXPECT_EQ("00000011.TMP", MakeTempName("\"LONG SOURCE.S\"", 0, 0));
  EXPECT_EQ(bytes, ReadFile("00000011.TMP"));
  EXPECT_EQ("00000012.TMP", MakeTempName("\"NO SOURCE.S\"", 0, 0));
  EXPECT_EQ((std::vector<std::string>{"00000011.TMP", "long source.s"}), ListFiles());
}

TEST_F(FileAccessTest, FileExistsOnlyForRegularFiles) {
  WriteFile("a.s", "A\r\n");
  WriteFile("empty.s", "");
  WriteFile("my file.s", "");
  WriteFile("$(touch x).s", "");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  ASSERT_EQ(0, symlink("a.s", "link.s"));
  ASSERT_EQ(0, symlink("gone.s", "dangling.s"));
  const std::vector<std::string> before = ListFiles();
  struct Case {
    const char* name;
    bool exists;
  };
  const Case kCases[] = {
      {"A.S", true},                         // found case-insensitively
      {"a.s", true},                         // exact spelling
      {"EMPTY.S", true},                     // an empty file exists
      {"\"MY FILE.S\"", true},               // quotes removed
      {"$(TOUCH X).S", true},                // just a name
      {"SUB\\B.S", true},                    // "\" separates components
      {"LINK.S", true},                      // links are followed
      {"DANGLING.S", false},                 // ... to nothing
      {"MISSING.S", false},    {"", false},  // the empty name
      {"SUB", false},                        // a directory is no file
      {"PIPE.S", false},                     // nor is a FIFO
      {"NODIR\\A.S", false},                 // a missing directory
  };
  std::int32_t counter = TempCounter;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, FileExists(c.name));
    EXPECT_EQ(++counter, TempCounter) << "one temporary name per test";
    EXPECT_EQ(before, ListFiles()) << "no temporary or other file is left behind";
  }
}

TEST_F(FileAccessTest, OpenOfMissingFileRecordsWhyAndLeavesNothingOpen) {
  struct Case {
    const char* name;
    int namesUsed;  // the existence test, and a temporary for a quoted or long name
  };
  const Case kCases[] = {
      {"FOO.S", 1},
      {"\"MY FOO.S\"", 2},
      {"LONGMISSING.S", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::int32_t counter = TempCounter;
    OpenedFile file;
    file.requestedName = c.name;
    file.mode = 0;
    EXPECT_FALSE(OpenFile(file));
    EXPECT_EQ(std::string(c.name) + " does not exist.", ErrorMessage);
    EXPECT_TRUE(ErrorPending);
    EXPECT_EQ(counter + c.namesUsed, TempCounter);
    EXPECT_EQ(1, LowestFreeFileNumber());
    EXPECT_TRUE(ListFiles().empty());
  }
}

TEST_F(FileAccessTest, ReadingAQuotedOrLongNameGoesThroughATemporary) {
  WriteFile("my file.s", "A\r\nB\r\n");
  WriteFile("longmodule.s", "C\r\n");
  WriteFile("short.s", "D\r\n");
  const std::string longName(120, 'n');  // no limit on the length of a name
  WriteFile(longName + ".s", "E\r\n");
  const std::string longRequest = "\"" + std::string(120, 'N') + ".S\"";
  struct Case {
    const char* name;
    bool viaTemp;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"\"MY FILE.S\"", true, {"A", "B"}},
      {"LONGMODULE.S", true, {"C"}},
      {"SHORT.S", false, {"D"}},
      {longRequest.c_str(), true, {"E"}},
  };
  const std::vector<std::string> before = ListFiles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenedFile file;
    file.requestedName = c.name;
    file.mode = 0;
    ASSERT_TRUE(OpenFile(file));
    EXPECT_EQ(c.viaTemp, file.viaTemp);
    EXPECT_EQ(c.name, file.requestedName);
    if (c.viaTemp) {
      EXPECT_TRUE(IsTempName(file.actualName)) << file.actualName;
      EXPECT_EQ(ReadFile(file.actualName), ReadFile(ResolveName(c.name)));
    } else {
      EXPECT_EQ(c.name, file.actualName);
    }
    EXPECT_EQ(1, file.fileNumber);
    EXPECT_EQ(c.lines, ReadLines(file.fileNumber));
    CloseFile(file);
    EXPECT_EQ(before, ListFiles()) << "the temporary is deleted, the file untouched";
    EXPECT_EQ("A\r\nB\r\n", ReadFile("my file.s"));
  }
}

TEST_F(FileAccessTest, WritingAQuotedNameCopiesOverItOnlyAtClose) {
  WriteFile("my out.s", "OLD\r\n");
  std::int32_t counter = TempCounter;
  OpenedFile file;
  file.requestedName = "\"MY OUT.S\"";
  file.mode = 1;
  ASSERT_TRUE(OpenFile(file));
  EXPECT_TRUE(file.viaTemp);
  EXPECT_EQ(counter + 1, TempCounter);
  ASSERT_TRUE(IsTempName(file.actualName)) << file.actualName;
  EXPECT_EQ("", ReadFile(file.actualName)) << "the temporary starts empty";
  WriteLine(file.fileNumber, "NEW");
  EXPECT_EQ("OLD\r\n", ReadFile("my out.s"));
  CloseFile(file);
  EXPECT_EQ("NEW\r\n", ReadFile("my out.s"));
  EXPECT_EQ((std::vector<std::string>{"my out.s"}), ListFiles());
}

TEST_F(FileAccessTest, WritingCreatesANewFileWithTheTypedSpelling) {
  WriteFile("sub/keep.s", "");
  struct Case {
    const char* requested;
    const char* typed;
    const char* created;
  };
  const Case kCases[] = {
      {"OUT.S", "Out.s", "Out.s"},                                  // short: written directly
      {"LONGOUTPUT.S", "LongOutput.s", "LongOutput.s"},             // long: through a temporary
      {"\"MY OUT.S\"", "\"My Out.s\"", "My Out.s"},                 // quotes removed
      {"SUB\\NEWOUTPUT.S", "Sub\\NewOutput.s", "sub/NewOutput.s"},  // directory found anyway
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.requested);
    OpenedFile file;
    file.requestedName = c.requested;
    file.typedName = c.typed;
    file.mode = 1;
    ASSERT_TRUE(OpenFile(file));
    WriteLine(file.fileNumber, c.requested);
    CloseFile(file);
    EXPECT_EQ(std::string(c.requested) + "\r\n", ReadFile(c.created));
  }
  EXPECT_EQ((std::vector<std::string>{"LongOutput.s", "My Out.s", "Out.s", "sub"}), ListFiles());
  EXPECT_EQ((std::vector<std::string>{"NewOutput.s", "keep.s"}), ListFiles("sub"));
}

TEST_F(FileAccessTest, WritingAShortNameEmptiesTheFileFoundInAnyCase) {
  WriteFile("out.s", "OLD\r\n");
  std::int32_t counter = TempCounter;
  OpenedFile file;
  file.requestedName = "OUT.S";
  file.mode = 1;
  ASSERT_TRUE(OpenFile(file));
  EXPECT_FALSE(file.viaTemp);
  EXPECT_EQ("OUT.S", file.actualName);
  EXPECT_EQ(counter, TempCounter) << "no temporary for a short name";
  EXPECT_EQ("", ReadFile("out.s"));
  CloseFile(file);
  EXPECT_EQ((std::vector<std::string>{"out.s"}), ListFiles());
}

TEST_F(FileAccessTest, FailedCopyBackKeepsTheTemporaryAndStops) {
  OpenedFile file;
  file.requestedName = "\"NODIR\\MY OUT.S\"";
  file.mode = 1;
  ASSERT_TRUE(OpenFile(file));
  WriteLine(file.fileNumber, "KEPT");
  testing::internal::CaptureStderr();
  int status = 0;
  try {
    CloseFile(file);
  } catch (const RunEnded& end) {
    status = end.exitStatus;
  }
  std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(1, status);
  EXPECT_EQ(0u, console.rfind("\r\n", 0)) << "an empty line first";
  EXPECT_NE(std::string::npos, console.find(file.actualName)) << console;
  EXPECT_NE(std::string::npos, console.find("MY OUT.S")) << console;
  EXPECT_EQ("KEPT\r\n", ReadFile(file.actualName));
  EXPECT_EQ((std::vector<std::string>{file.actualName}), ListFiles());
}

TEST_F(FileAccessTest, OpenTakesTheLowestFreeFileNumber) {
  for (const char* name : {"a.s", "b.s", "c.s"}) WriteFile(name, "X\r\n");
  OpenedFile a, b, c, out;
  a.requestedName = "A.S";
  b.requestedName = "B.S";
  c.requestedName = "C.S";
  out.requestedName = "OUT.S";
  out.mode = 1;
  ASSERT_TRUE(OpenFile(a));
  ASSERT_TRUE(OpenFile(b));
  EXPECT_EQ(1, a.fileNumber);
  EXPECT_EQ(2, b.fileNumber);
  CloseFile(a);
  ASSERT_TRUE(OpenFile(c));
  EXPECT_EQ(1, c.fileNumber);
  ASSERT_TRUE(OpenFile(out));
  EXPECT_EQ(3, out.fileNumber);
  EXPECT_TRUE(FileExists("A.S"));  // takes number 4 for its moment and frees it
  EXPECT_EQ(4, LowestFreeFileNumber());
  CloseFile(b);
  EXPECT_EQ(2, LowestFreeFileNumber());
  CloseFile(c);
  CloseFile(out);
  EXPECT_EQ(1, LowestFreeFileNumber());
}

}  // namespace
