// Tests of the output's temporary: made exclusively, and put in the output's
// place by a rename or in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test_support.h"
#include "support.h"

namespace {

class OutputFileTest : public PlatformTest {};

std::string ErrorText(int error) { return std::strerror(error); }

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
  return info;
}

TEST_F(OutputFileTest, ExamineOutputTellsWhatThePathHolds) {
  WriteFile("out.s", "OLD");
  ASSERT_EQ(0, mkdir("sub", 0755));
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  ASSERT_EQ(0, symlink("out.s", "link.s"));
  struct Case {
    const char* path;
    OutputKind kind;
  };
  const Case kCases[] = {
      {"out.s", OutputKind::RegularFile},
      {"link.s", OutputKind::RegularFile},  // links are followed
      {"missing.s", OutputKind::Missing},
      {"nodir/out.s", OutputKind::Missing},  // its directory is missing too
      {"sub", OutputKind::Other},
      {"pipe.s", OutputKind::Other},  // looked at without opening it
      {"/dev/null", OutputKind::Other},
      {"", OutputKind::Other},        // no name at all
      {"nodir/", OutputKind::Other},  // a name ending in "/"
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.kind, ExamineOutput(c.path, "Out.s"));
  }
  EXPECT_EQ("OLD", ReadFile("out.s"));
}

// --check asks beforehand, making nothing, what opening the output would
// say; the open itself is the judge.
TEST_F(OutputFileTest, OutputRefusalSaysWhatTheOpenWouldSay) {
  WriteFile("out.s", "OLD");
  WriteFile("file.s", "OLD");
  ASSERT_EQ(0, mkdir("sub", 0755));
  const char* const paths[] = {
      "out.s",        // there: written in place
      "new.s",        // made in the current directory
      "sub/new.s",    // made in a directory that is there
      "nodir/o.s",    // its directory is missing
      "file.s/o.s",   // its directory is a file
      "sub",          // a directory
      "sub/",         // the same, written as one
      "new/",         // a name only a directory could have
      "nodir/deep/",  // the same, its directory missing
      "",             // no name at all
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::vector<std::string> before = ListFiles();
    std::string asked = OutputRefusal(path, "Out");
    EXPECT_EQ(before, ListFiles()) << "asking makes nothing";
    std::string opened = RefusalOf([&] {
      OpenOutputForWriting(files_, listings_, 1, path, "Out");
      CloseFileNumber(files_, 1);
    });
    EXPECT_EQ(opened == "<nothing thrown>" ? "" : opened, asked);
  }
  // A FIFO is not tried: opening it would wake a reader.
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  EXPECT_EQ("", OutputRefusal("pipe.s", "Out"));
}

// A temporary is never made over an existing file; a refusal other than a
// name taken or a directory that takes no new file names the output.
TEST_F(OutputFileTest, CreateTemporaryIsExclusiveAndNamesTheOutputWhenRefused) {
  WriteFile("00000001.TMP", "mine");
  EXPECT_EQ(Creation::NameTaken, CreateTemporary(files_, 1, "00000001.TMP", "Out.s"));
  EXPECT_EQ("mine", ReadFile("00000001.TMP"));
  EXPECT_EQ(1, LowestFreeFileNumber(files_)) << "nothing was opened";
  EXPECT_EQ("Cannot create NoDir/Out.s: " + ErrorText(ENOENT) + ".",
            RefusalOf([&] { CreateTemporary(files_, 1, "nodir/00000002.TMP", "NoDir/Out.s"); }));
  ASSERT_EQ(Creation::Made, CreateTemporary(files_, 1, "00000003.TMP", "Out.s"));
  WriteLine(files_, 1, "A");
  CloseFileNumber(files_, 1);
  EXPECT_TRUE(RemoveTemporary(listings_, "00000003.TMP"));
  EXPECT_FALSE(RemoveTemporary(listings_, "00000003.TMP"));
  EXPECT_EQ((std::vector<std::string>{"00000001.TMP"}), ListFiles());
}

// With no file of the output's name the temporary is renamed to it; over an
// existing file its bytes are written through that file, so its links, its
// mode and its other names stay, and an old longer content is cut.
TEST_F(OutputFileTest, ReplaceOutputRenamesOrWritesInPlace) {
  const std::string bytes = Bytes("A\r\n\0B\rC\nD\032E\377");
  WriteFile("old.s", std::string(100, 'o'));
  ASSERT_EQ(0, chmod("old.s", 0640));
  ASSERT_EQ(0, link("old.s", "second.s"));
  ASSERT_EQ(0, symlink("old.s", "link.s"));
  ASSERT_EQ(0, symlink("made.s", "dangling.s"));
  const struct stat old = StatOf("old.s");
  struct Case {
    const char* path;
    const char* changed;  // the file that holds the bytes afterwards
  };
  const Case kCases[] = {
      {"new.s", "new.s"},        // renamed
      {"old.s", "old.s"},        // in place
      {"link.s", "old.s"},       // through the link, which stays a link
      {"second.s", "old.s"},     // the other name of the same file
      {"dangling.s", "made.s"},  // a link to a file still to be made stays a link
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    WriteFile("00000009.TMP", bytes);
    const ino_t temporary = StatOf("00000009.TMP").st_ino;
    ReplaceOutput(listings_, "00000009.TMP", c.path, "Out.s");
    EXPECT_EQ("<missing>", ReadFile("00000009.TMP"));
    EXPECT_EQ(bytes, ReadFile(c.changed));
    if (std::string(c.path) == "new.s") {
      EXPECT_EQ(temporary, StatOf("new.s").st_ino) << "renamed, not copied";
      continue;
    }
    if (std::string(c.path) == "dangling.s") {
      EXPECT_TRUE(S_ISLNK(StatOf("dangling.s").st_mode));
      continue;
    }
    const struct stat now = StatOf("old.s");
    EXPECT_EQ(old.st_ino, now.st_ino);
    EXPECT_EQ(old.st_mode, now.st_mode);
    EXPECT_EQ(2u, now.st_nlink);
    EXPECT_EQ(bytes, ReadFile("second.s"));
    EXPECT_TRUE(S_ISLNK(StatOf("link.s").st_mode));
    WriteFile("old.s", std::string(100, 'o'));
  }
  EXPECT_EQ(
      (std::vector<std::string>{"dangling.s", "link.s", "made.s", "new.s", "old.s", "second.s"}),
      ListFiles());
}

// A temporary that cannot take the output's place is kept, named in the
// reason beside the output.
TEST_F(OutputFileTest, ReplaceOutputKeepsTheTemporaryWhenRefused) {
  ASSERT_EQ(0, mkdir("dir.s", 0755));
  struct Case {
    const char* path;
    int error;
  };
  const Case kCases[] = {
      {"dir.s", EISDIR},        // an existing directory
      {"nodir/out.s", ENOENT},  // a directory gone since the open
      {"/dev/full", ENOSPC},    // copied through a buffer, since the kernel copies to no
                                // device, and every write refused
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.error == ENOSPC && access(c.path, W_OK) != 0) continue;  // no /dev/full here
    WriteFile("00000009.TMP", "MERGED");
    EXPECT_EQ("Cannot copy 00000009.TMP to Out.s: " + ErrorText(c.error) + ".",
              RefusalOf([&] { ReplaceOutput(listings_, "00000009.TMP", c.path, "Out.s"); }));
    EXPECT_EQ("MERGED", ReadFile("00000009.TMP"));
  }
}

}  // namespace
