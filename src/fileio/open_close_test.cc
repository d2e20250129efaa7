// Tests of opening and closing files directly or through a temporary, in a
// scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/errors.h"
#include "fileio/file_access.h"
#include "fileio/file_access_test_support.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// The length test comes first because compare at position 8 would throw on a name shorter than
// that. The last line then wants the first non-digit at index 8, the dot: "00000042.TMP" passes,
// while "0000042A.TMP" gives 7 and fails. The extension must be upper case.
bool IsTempName(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".TMP") != 0) return false;
  return name.find_first_not_of("0123456789") == 8;
}

// Calls OpenFile directly, as the message it leaves is part of what is checked. A failed open must
// still step the counter, yet take no file number and leave no file.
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
    // Read afresh for each case, since files_ and its counter carry on from one case to the next.
    std::int32_t counter = files_.TempCounter;
    OpenedFile file;
    file.requestedName = c.name;
    file.mode = 0;
    std::string message;
    EXPECT_FALSE(OpenFile(files_, file, message));
    EXPECT_EQ(std::string(c.name) + " does not exist.", message);
    // FOO.S moves the counter by one; LONGMISSING.S, with eleven characters before the dot, moves
    // it by two.
    EXPECT_EQ(counter + c.namesUsed, files_.TempCounter);
    EXPECT_EQ(1, LowestFreeFileNumber(files_.Files));
    EXPECT_TRUE(ListFiles().empty());
  }
}

TEST_F(FileAccessTest, ReadingAQuotedOrLongNameGoesThroughATemporary) {
  WriteFile("my file.s", "A\r\nB\r\n");
  WriteFile("longmodule.s", "C\r\n");
  WriteFile("short.s", "D\r\n");
  const std::string longName(120, 'n');  // no limit on the length of a name
  WriteFile(longName + ".s", "E\r\n");
  // Upper case against the lower-case name on disk, so the lookup must ignore case. It is a named
  // string because kCases keeps only its c_str() pointer, which must stay valid through the loop.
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
  // Taken after the last WriteFile, so a temporary left by any case shows up as an extra entry.
  const std::vector<std::string> before = ListFiles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenedFile file;
    file.requestedName = c.name;
    file.mode = 0;
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(c.viaTemp, file.viaTemp);
    EXPECT_EQ(c.name, file.requestedName);
    if (c.viaTemp) {
      EXPECT_TRUE(IsTempName(file.actualName)) << file.actualName;
      // Compares whole contents, line ends included; ResolveName turns the requested name into the
      // spelling on disk.
      EXPECT_EQ(ReadFile(file.actualName), ReadFile(ResolveName(files_.Listings, c.name)));
    } else {
      EXPECT_EQ(c.name, file.actualName);
    }
    // Each case gets number 1 again only because the case before it closed its file.
    EXPECT_EQ(1, file.fileNumber);
    EXPECT_EQ(c.lines, ReadLines(file.fileNumber));
    CloseFile(files_, file);
    EXPECT_EQ(before, ListFiles()) << "the temporary is deleted, the file untouched";
    EXPECT_EQ("A\r\nB\r\n", ReadFile("my file.s"));
  }
}

TEST_F(FileAccessTest, WritingAQuotedNameCopiesOverItOnlyAtClose) {
  WriteFile("my out.s", "OLD\r\n");
  std::int32_t counter = files_.TempCounter;
  OpenedFile file;
  file.requestedName = "\"MY OUT.S\"";
  file.mode = 1;
  ASSERT_TRUE(Open(file));
  EXPECT_TRUE(file.viaTemp);
  // Opening to write takes one step, for the temporary alone; a quoted name opened to read takes
  // two when the file is missing.
  EXPECT_EQ(counter + 1, files_.TempCounter);
  ASSERT_TRUE(IsTempName(file.actualName)) << file.actualName;
  EXPECT_EQ("", ReadFile(file.actualName)) << "the temporary starts empty";
  WriteLine(files_.Files, file.fileNumber, "NEW");
  EXPECT_EQ("OLD\r\n", ReadFile("my out.s"));
  CloseFile(files_, file);
  EXPECT_EQ("NEW\r\n", ReadFile("my out.s"));
  // The old lower-case spelling survives the upper-case request, and the temporary is gone.
  EXPECT_EQ((std::vector<std::string>{"my out.s"}), ListFiles());
}

// requestedName is upper case, so the spelling of a new file can come only from typedName.
TEST_F(FileAccessTest, WritingCreatesANewFileWithTheTypedSpelling) {
  // Gives the last case an existing directory "sub", to be found from "Sub" without making a
  // second one.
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
    ASSERT_TRUE(Open(file));
    WriteLine(files_.Files, file.fileNumber, c.requested);
    CloseFile(files_, file);
    EXPECT_EQ(std::string(c.requested) + "\r\n", ReadFile(c.created));
  }
  // Expected in byte order, upper case before lower; "sub" is listed as an entry itself.
  EXPECT_EQ((std::vector<std::string>{"LongOutput.s", "My Out.s", "Out.s", "sub"}), ListFiles());
  EXPECT_EQ((std::vector<std::string>{"NewOutput.s", "keep.s"}), ListFiles("sub"));
}

TEST_F(FileAccessTest, WritingAShortNameEmptiesTheFileFoundInAnyCase) {
  WriteFile("out.s", "OLD\r\n");
  std::int32_t counter = files_.TempCounter;
  OpenedFile file;
  file.requestedName = "OUT.S";
  file.mode = 1;
  ASSERT_TRUE(Open(file));
  EXPECT_FALSE(file.viaTemp);
  EXPECT_EQ("OUT.S", file.actualName);
  EXPECT_EQ(counter, files_.TempCounter) << "no temporary for a short name";
  // Checked before CloseFile: a file written directly loses its old contents at the open, not at
  // the close.
  EXPECT_EQ("", ReadFile("out.s"));
  CloseFile(files_, file);
  EXPECT_EQ((std::vector<std::string>{"out.s"}), ListFiles());
}

// The directory NODIR does not exist, but the open succeeds because the temporary is made in the
// scratch directory. Only the copy at close meets the missing directory, and the written line must
// then survive in the temporary.
TEST_F(FileAccessTest, FailedCopyBackKeepsTheTemporaryAndStops) {
  OpenedFile file;
  file.requestedName = "\"NODIR\\MY OUT.S\"";
  file.mode = 1;
  ASSERT_TRUE(Open(file));
  WriteLine(files_.Files, file.fileNumber, "KEPT");
  // Stays in place if CloseFile returns normally, so the comparison below fails with a telling
  // text.
  std::string reason = "<nothing thrown>";
  try {
    CloseFile(files_, file);
  } catch (const Refusal& refusal) {
    reason = refusal.reason;
  }
  EXPECT_EQ(
      "Cannot copy " + file.actualName + " to \"NODIR\\MY OUT.S\": " + std::strerror(ENOENT) + ".",
      reason);
  // As the run shows it: an empty line first, also in quiet mode.
  testing::internal::CaptureStderr();
  ShowFatalStop(reason);
  EXPECT_EQ("\r\n" + reason + "\r\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, LowestFreeFileNumber(files_.Files)) << "the temporary was closed before";
  EXPECT_EQ("KEPT\r\n", ReadFile(file.actualName));
  EXPECT_EQ((std::vector<std::string>{file.actualName}), ListFiles());
}

// Follows the numbers through gaps: a takes 1 and b takes 2, closing a lets c take 1, and out gets
// 3.
TEST_F(FileAccessTest, OpenTakesTheLowestFreeFileNumber) {
  for (const char* name : {"a.s", "b.s", "c.s"}) WriteFile(name, "X\r\n");
  OpenedFile a, b, c, out;
  a.requestedName = "A.S";
  b.requestedName = "B.S";
  c.requestedName = "C.S";
  out.requestedName = "OUT.S";
  out.mode = 1;
  ASSERT_TRUE(Open(a));
  ASSERT_TRUE(Open(b));
  EXPECT_EQ(1, a.fileNumber);
  EXPECT_EQ(2, b.fileNumber);
  CloseFile(files_, a);
  ASSERT_TRUE(Open(c));
  EXPECT_EQ(1, c.fileNumber);
  ASSERT_TRUE(Open(out));
  EXPECT_EQ(3, out.fileNumber);
  EXPECT_TRUE(FileExists(files_, "A.S"));  // takes no number
  EXPECT_EQ(4, LowestFreeFileNumber(files_.Files));
  CloseFile(files_, b);
  // With 1 and 3 still open, the gap left by b is found before 4.
  EXPECT_EQ(2, LowestFreeFileNumber(files_.Files));
  CloseFile(files_, c);
  CloseFile(files_, out);
  EXPECT_EQ(1, LowestFreeFileNumber(files_.Files));
}

}  // namespace
