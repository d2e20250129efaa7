// Tests of the output's temporary: made exclusively, and put in the output's
// place by a rename, or through a file a rename would lose something of.
#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/file_access_test_support.h"
#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

class OutputFileTest : public ListingsTest {};

std::string ErrorText(int error) { return std::strerror(error); }

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
  return info;
}

TEST_F(OutputFileTest, ExamineOutputTellsWhatThePathHoldsAndWhatItBecomes) {
  WriteFile("out.s", "OLD");
  ASSERT_EQ(0, mkdir("sub", 0755));
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  ASSERT_EQ(0, symlink("out.s", "link.s"));
  ASSERT_EQ(0, symlink("link.s", "link_to_link.s"));
  ASSERT_EQ(0, symlink("../made.s", "sub/dangling.s"));
  struct Case {
    const char* path;
    OutputKind kind;
    const char* target;  // the file a temporary takes the place of
  };
  const Case kCases[] = {
      {"out.s", OutputKind::RegularFile, "out.s"},
      {"link.s", OutputKind::RegularFile, "out.s"},          // links are followed
      {"link_to_link.s", OutputKind::RegularFile, "out.s"},  // to the end
      {"missing.s", OutputKind::Missing, "missing.s"},
      {"sub/dangling.s", OutputKind::Missing, "sub/../made.s"},  // the file it names is made
      {"nodir/out.s", OutputKind::Missing, "nodir/out.s"},  // its directory is missing too
      {"sub", OutputKind::Other, "sub"},
      {"pipe.s", OutputKind::Other, "pipe.s"},  // looked at without opening it
      {"/dev/null", OutputKind::Other, "/dev/null"},
      {"", OutputKind::Other, ""},              // no name at all
      {"nodir/", OutputKind::Other, "nodir/"},  // a name ending in "/"
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string target;
    EXPECT_EQ(c.kind, ExamineOutput(c.path, "Out.s", target));
    EXPECT_EQ(c.target, target);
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
    std::string opened =
        RefusalOf([&] { OpenOutputForWriting(path, "Out", scans_, buffers_)->Close(buffers_); });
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
  const std::size_t descriptors = OpenDescriptors();
  std::unique_ptr<LineWriter> writer;
  EXPECT_EQ(Creation::NameTaken,
            CreateTemporary("00000001.TMP", "Out.s", scans_, buffers_, writer));
  EXPECT_EQ("mine", ReadFile("00000001.TMP"));
  EXPECT_FALSE(writer) << "nothing was opened";
  EXPECT_EQ(descriptors, OpenDescriptors());
  EXPECT_EQ("Cannot create NoDir/Out.s: " + ErrorText(ENOENT) + ".", RefusalOf([&] {
              CreateTemporary("nodir/00000002.TMP", "NoDir/Out.s", scans_, buffers_, writer);
            }));
  ASSERT_EQ(Creation::Made, CreateTemporary("00000003.TMP", "Out.s", scans_, buffers_, writer));
  ASSERT_TRUE(writer);
  writer->WriteLine("A");
  writer->Close(buffers_);
  EXPECT_EQ("A\r\n", ReadFile("00000003.TMP"));
  EXPECT_TRUE(RemoveTemporary(listings_, "00000003.TMP"));
  EXPECT_FALSE(RemoveTemporary(listings_, "00000003.TMP"));
  EXPECT_EQ((std::vector<std::string>{"00000001.TMP"}), ListFiles());
}

// A temporary of the given bytes for the output at path, finished and
// waiting to take its place.
FinishedTemporary Finished(LineBuffers& buffers, const std::string& temporary,
                           const std::string& path, const std::string& bytes) {
  std::string target;
  ExamineOutput(path, "Out.s", target);
  std::unique_ptr<LineWriter> writer;
  EXPECT_EQ(Creation::Made, CreateTemporary(temporary, "Out.s", {}, buffers, writer));
  writer->WriteLines(bytes);
  return FinishTemporary(*writer, buffers, temporary, target, "Out.s");
}

// The temporary takes the name of the file it stands for by a rename, and
// with it that file's mode; a link stays a link. A file with a second name
// gets the bytes through itself instead, so both names see them, and an old
// longer content is cut.
TEST_F(OutputFileTest, PlaceTemporariesRenamesOrWritesThroughASecondName) {
  const std::string bytes = Bytes("A\r\n\0B\rC\nD\032E\377");
  ASSERT_EQ(0, symlink("made.s", "dangling.s"));
  struct Case {
    const char* path;
    const char* changed;  // the file that holds the bytes afterwards
    bool renamed;         // it is the temporary, renamed; else the file it was
  };
  const Case kCases[] = {
      {"new.s", "new.s", true},            // made by the rename
      {"old.s", "old.s", true},            // replaced, keeping its mode
      {"link.s", "old.s", true},           // the file the link names; the link stays
      {"second.s", "old.s", false},        // a second name: written through, both see it
      {"dangling.s", "made.s", true},      // a link to a file still to be made stays a link
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    for (const char* name : {"old.s", "new.s", "made.s", "link.s", "second.s"}) unlink(name);
    WriteFile("old.s", std::string(100, 'o'));
    ASSERT_EQ(0, chmod("old.s", 0604));
    ASSERT_EQ(0, symlink("old.s", "link.s"));
    if (!c.renamed) {
      ASSERT_EQ(0, link("old.s", "second.s"));
    }
    const struct stat old = StatOf("old.s");
    std::vector<FinishedTemporary> finished = {
        Finished(buffers_, "00000009.TMP", c.path, bytes)};
    const ino_t temporary = StatOf("00000009.TMP").st_ino;
    std::vector<std::string> pending = {"00000009.TMP"};
    PlaceTemporaries(listings_, finished, pending);
    EXPECT_EQ(std::vector<std::string>{}, pending);
    EXPECT_EQ("<missing>", ReadFile("00000009.TMP"));
    EXPECT_EQ(bytes, ReadFile(c.changed));
    EXPECT_EQ(c.renamed ? temporary : old.st_ino, StatOf(c.changed).st_ino);
    if (std::string(c.changed) == "old.s") {
      EXPECT_EQ(old.st_mode, StatOf("old.s").st_mode);
    }
    EXPECT_TRUE(S_ISLNK(StatOf("link.s").st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf("dangling.s").st_mode));
    if (!c.renamed) {
      EXPECT_EQ(bytes, ReadFile("second.s"));
    }
  }
}

// Two temporaries take their places in the order given.
TEST_F(OutputFileTest, PlaceTemporariesPlacesEachInTurn) {
  WriteFile("rules.d", "OLD RULES");
  std::vector<FinishedTemporary> finished = {Finished(buffers_, "00000001.TMP", "rules.d", "RULES"),
                                             Finished(buffers_, "00000002.TMP", "out.s", "OUT")};
  std::vector<std::string> pending = {"00000001.TMP", "00000002.TMP"};
  PlaceTemporaries(listings_, finished, pending);
  EXPECT_EQ(std::vector<std::string>{}, pending);
  EXPECT_EQ("RULES", ReadFile("rules.d"));
  EXPECT_EQ("OUT", ReadFile("out.s"));
  EXPECT_EQ((std::vector<std::string>{"out.s", "rules.d"}), ListFiles());
}

// A temporary that cannot take its file's place is kept, named in the reason
// beside the output, and is no longer the run's to remove.
TEST_F(OutputFileTest, PlaceTemporariesKeepsTheTemporaryWhenRefused) {
  struct Case {
    const char* path;
    int error;
  };
  const Case kCases[] = {
      {"dir.s", EISDIR},        // a directory made since the open
      {"nodir/out.s", ENOENT},  // a directory gone since the open
      {"/dev/full", ENOSPC},    // copied through a buffer, since the kernel copies to no
                                // device, and every write refused
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.error == ENOSPC && access(c.path, W_OK) != 0) continue;  // no /dev/full here
    rmdir("dir.s");
    std::vector<FinishedTemporary> finished = {
        Finished(buffers_, "00000009.TMP", c.path, "MERGED")};
    if (c.error == EISDIR) {
      ASSERT_EQ(0, mkdir("dir.s", 0755));
    }
    std::vector<std::string> pending = {"00000009.TMP"};
    EXPECT_EQ("Cannot copy 00000009.TMP to Out.s: " + ErrorText(c.error) + ".",
              RefusalOf([&] { PlaceTemporaries(listings_, finished, pending); }));
    EXPECT_EQ(std::vector<std::string>{}, pending);
    EXPECT_EQ("MERGED", ReadFile("00000009.TMP"));
    unlink("00000009.TMP");
  }
}

}  // namespace
