// Tests of temporary names and the existence test, in a scratch directory.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "files/file_access_test_support.h"
#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

// Watches a directory for every change to its entries and their contents.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::string& directory)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) {
      watching_ = inotify_add_watch(fd_, directory.c_str(),
                                    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) >= 0;
    }
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  bool Watching() const { return watching_; }

  // The entry names changes were seen on since the last call, in order.
  std::vector<std::string> Changes() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.emplace_back(event->len > 0 ? event->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
  bool watching_ = false;
};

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
    std::vector<std::string> names;  // the names made after it
  };
  const Case kCases[] = {
      {4711, {"00004712.TMP", "00004713.TMP", "00004714.TMP"}},
      {99999998, {"99999999.TMP", "00000000.TMP", "00000001.TMP"}},  // wraps
      {0, {"00000001.TMP"}},
      {8639999, {"08640000.TMP"}},  // the last seed of a day
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    SeedTempCounter(files_, c.seed);
    EXPECT_EQ(c.seed, files_.TempCounter);
    for (const std::string& name : c.names) EXPECT_EQ(name, MakeTempName(files_, ""));
  }
  EXPECT_TRUE(ListFiles().empty()) << "no name without a source creates a file";
}

TEST_F(FileAccessTest, MakeTempNameSkipsNamesAlreadyThere) {
  WriteFile("00004712.tmp", "mine");
  WriteFile("00004713.TMP", "mine too");
  SeedTempCounter(files_, 4711);
  EXPECT_EQ("00004714.TMP", MakeTempName(files_, ""));
  EXPECT_EQ(4714, files_.TempCounter);
  EXPECT_FALSE(FileExists(files_, "A.S"));  // the existence test's name is the next free one
  EXPECT_EQ(4715, files_.TempCounter);
  EXPECT_EQ("mine", ReadFile("00004712.tmp"));
  EXPECT_EQ("mine too", ReadFile("00004713.TMP"));
  EXPECT_EQ((std::vector<std::string>{"00004712.tmp", "00004713.TMP"}), ListFiles());
}

// The directory's listing, made at the first look, answers for the run. A
// name another program makes after it is met when the run goes to make that
// temporary, since creation is exclusive: it is passed over, and the
// directory is listed afresh.
TEST_F(FileAccessTest, MakeTempNameNeverTakesANameThatAppearsDuringTheRun) {
  SeedTempCounter(files_, 4711);
  EXPECT_EQ("00004712.TMP", MakeTempName(files_, ""));  // the directory has been listed
  WriteFile("00004713.TMP", "another program's");
  WriteFile("00004715.tmp", "another program's too");
  OpenedFile output = Output("LONGOUTPUT.S", "longoutput.s");
  ASSERT_TRUE(Open(output));
  EXPECT_EQ("00004714.TMP", output.actualName);
  EXPECT_EQ("another program's", ReadFile("00004713.TMP"));
  EXPECT_EQ("00004716.TMP", MakeTempName(files_, "")) << "4715 is in the fresh listing";
  CloseFile(files_, output);
  EXPECT_EQ("another program's too", ReadFile("00004715.tmp"));
  EXPECT_EQ((std::vector<std::string>{"00004713.TMP", "00004715.tmp", "longoutput.s"}),
            ListFiles());
}

// The files the run makes itself are passed over like any other, and a
// temporary that has taken the output's place is gone for its existence tests.
TEST_F(FileAccessTest, TempNamesPassOverTheRunsOwnFiles) {
  SeedTempCounter(files_, 4711);
  EXPECT_FALSE(FileExists(files_, "00004713.TMP"));  // 4712; the directory is listed now
  OpenedFile first = Output("00004713.TMP", "00004713.TMP");  // a short name: made directly
  ASSERT_TRUE(Open(first));
  OpenedFile second = Output("LONGOUTPUT.S", "longoutput.s");
  ASSERT_TRUE(Open(second));
  EXPECT_EQ("00004714.TMP", second.actualName) << "4713 is the first output";
  EXPECT_TRUE(FileExists(files_, "00004714.tmp"));
  CloseFile(files_, second);
  EXPECT_FALSE(FileExists(files_, "00004714.TMP"));
  EXPECT_EQ(4716, files_.TempCounter);
  CloseFile(files_, first);
  EXPECT_EQ((std::vector<std::string>{"00004713.TMP", "longoutput.s"}), ListFiles());
}

// An output's temporary is made in its own directory, so a name is passed
// over when it is there or in the current directory.
TEST_F(FileAccessTest, MakeTempNameSkipsNamesInEitherDirectory) {
  WriteFile("00000011.tmp", "");
  WriteFile("sub/00000012.TMP", "");
  WriteFile("sub/00000014.TMP", "");
  SeedTempCounter(files_, 10);
  EXPECT_EQ("00000013.TMP", MakeTempName(files_, "sub/"));
  EXPECT_EQ("00000014.TMP", MakeTempName(files_, "")) << "only the current directory";
  EXPECT_EQ("00000015.TMP", MakeTempName(files_, "sub/"));
  EXPECT_EQ((std::vector<std::string>{"00000011.tmp", "sub"}), ListFiles());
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
  std::int32_t counter = files_.TempCounter;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, FileExists(files_, c.name));
    EXPECT_EQ(++counter, files_.TempCounter) << "one temporary name per test";
    EXPECT_EQ(before, ListFiles()) << "no temporary or other file is left behind";
  }
}

// The answer is had without keeping anything open, however often it is asked.
TEST_F(FileAccessTest, FileExistsHoldsNoDescriptor) {
  WriteFile("a.s", "");
  const std::size_t before = OpenDescriptors();
  for (int k = 0; k < 3000; ++k) {
    ASSERT_TRUE(FileExists(files_, "A.S"));
    ASSERT_FALSE(FileExists(files_, "B.S"));
  }
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_EQ((std::vector<std::string>{"a.s"}), ListFiles());
}

// The existence test writes nothing, not even for a moment, yet takes its
// temporary name from the counter as before: one step, past every name the
// current directory holds in any letter case, whatever kind of entry it is.
TEST_F(FileAccessTest, FileExistsWritesNoFileYetStepsTheCounter) {
  WriteFile("a.s", "A\r\n");
  WriteFile("sub/b.s", "");
  WriteFile("00000011.TMP", "");
  WriteFile("00000012.tmp", "");
  WriteFile("00000013.tMp", "");
  ASSERT_EQ(0, mkdir("00000015.Tmp", 0755));
  SeedTempCounter(files_, 10);
  DirectoryWatch watch(".");
  ASSERT_TRUE(watch.Watching()) << std::strerror(errno);
  ASSERT_EQ(0, symlink("gone", "00000016.TMP"));  // a link to nothing is there all the same
  ASSERT_EQ(std::vector<std::string>{"00000016.TMP"}, watch.Changes())
      << "the watch sees entries being made";
  struct Case {
    const char* name;
    bool exists;
    std::int32_t counter;  // after the test
  };
  const Case kCases[] = {
      {"A.S", true, 14},           // 11 to 13 are there
      {"MISSING.S", false, 17},    // 14 was taken, 15 and 16 are there
      {"\"SUB\\B.S\"", true, 18},  // the names there still count
      {"SUB", false, 19},          // a directory is no file
      {"00000011.TMP", true, 20},  // a name like a temporary's is any name
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = ListFiles();
    EXPECT_EQ(c.exists, FileExists(files_, c.name));
    EXPECT_EQ(c.counter, files_.TempCounter);
    EXPECT_EQ(before, ListFiles());
    EXPECT_EQ(std::vector<std::string>{}, watch.Changes()) << "nothing was written";
  }
  // A long run of tests: one step each, and still nothing written.
  for (std::int32_t k = 1; k <= 500; ++k) {
    ASSERT_EQ(k % 2 == 0, FileExists(files_, k % 2 == 0 ? "a.s" : "b.s"));
    ASSERT_EQ(20 + k, files_.TempCounter);
  }
  EXPECT_EQ(std::vector<std::string>{}, watch.Changes());
  EXPECT_EQ(std::vector<std::string>{"b.s"}, ListFiles("sub"));
  EXPECT_EQ("A\r\n", ReadFile("a.s"));
  EXPECT_EQ(1, NextFileNumber(files_)) << "no file number is taken";
}

}  // namespace
