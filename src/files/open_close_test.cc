// Tests of opening and closing files: quoted and long names read directly,
// and such an output written through a temporary beside it, in a scratch
// directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "files/file_access_test_support.h"
#include "files/names.h"
#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

bool IsTempName(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.size() != 12 || base.compare(8, 4, ".TMP") != 0) return false;
  return base.find_first_not_of("0123456789") == 8;
}

TEST_F(FileAccessTest, OpenOfMissingFileRecordsWhyAndLeavesNothingOpen) {
  struct Case {
    const char* name;
    int namesUsed;  // the existence test, and the name a copy once took for a quoted or long name
  };
  const Case kCases[] = {
      {"FOO.S", 1},
      {"\"MY FOO.S\"", 2},
      {"LONGMISSING.S", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::int32_t counter = files_.TempCounter;
    OpenedFile file;
    file.requestedName = c.name;
    std::string message;
    EXPECT_FALSE(OpenFile(files_, file, message));
    EXPECT_EQ(std::string(c.name) + " does not exist.", message);
    EXPECT_EQ(counter + c.namesUsed, files_.TempCounter);
    EXPECT_EQ(1, NextFileNumber(files_));
    EXPECT_TRUE(ListFiles().empty());
  }
}

// No copy stands in for a file that is read; the counter steps as if one had.
TEST_F(FileAccessTest, ReadingAQuotedOrLongNameReadsTheFileItself) {
  WriteFile("my file.s", "A\r\nB\r\n");
  WriteFile("longmodule.s", "C\r\n");
  WriteFile("short.s", "D\r\n");
  const std::string longName(120, 'n');  // no limit on the length of a name
  WriteFile(longName + ".s", "E\r\n");
  const std::string longRequest = "\"" + std::string(120, 'N') + ".S\"";
  struct Case {
    const char* name;
    int namesUsed;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"\"MY FILE.S\"", 2, {"A", "B"}},
      {"LONGMODULE.S", 2, {"C"}},
      {"SHORT.S", 1, {"D"}},
      {longRequest.c_str(), 2, {"E"}},
  };
  const std::vector<std::string> before = ListFiles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::int32_t counter = files_.TempCounter;
    OpenedFile file;
    file.requestedName = c.name;
    ASSERT_TRUE(Open(file));
    EXPECT_FALSE(file.viaTemp);
    EXPECT_EQ(c.name, file.actualName);
    EXPECT_EQ(counter + c.namesUsed, files_.TempCounter);
    EXPECT_EQ(before, ListFiles()) << "no copy is made";
    EXPECT_EQ(1, file.fileNumber);
    EXPECT_EQ(c.lines, ReadLines(file));
    CloseFile(files_, file);
    EXPECT_EQ(before, ListFiles());
  }
}

// The temporary is made in the output's own directory, whatever the name;
// the named file keeps its old content until the close, then holds the new
// content under its own name.
TEST_F(FileAccessTest, WritingAnOutputReplacesItOnlyAtClose) {
  WriteFile("my out.s", "OLD\r\n");
  WriteFile("sub/longoutput.s", "OLD\r\n");
  WriteFile("sub/out.s", "OLD\r\n");
  struct Case {
    const char* requested;
    const char* typed;
    const char* directory;  // where the temporary is made
    const char* written;
  };
  const Case kCases[] = {
      {"\"MY OUT.S\"", "\"my out.s\"", ".", "my out.s"},
      {"SUB\\LONGOUTPUT.S", "sub\\LongOutput.s", "sub", "sub/longoutput.s"},  // found in any case
      {"SUB\\OUT.S", "sub\\OUT.S", "sub", "sub/out.s"},  // a short name the same way
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.requested);
    const std::vector<std::string> here = ListFiles(), there = ListFiles(c.directory);
    std::int32_t counter = files_.TempCounter;
    OpenedFile file = Output(c.requested, c.typed);
    ASSERT_TRUE(Open(file));
    EXPECT_TRUE(file.viaTemp);
    EXPECT_EQ(counter + 1, files_.TempCounter);
    ASSERT_TRUE(IsTempName(file.actualName)) << file.actualName;
    EXPECT_EQ(std::vector<std::string>{file.actualName}, files_.Temporaries);
    EXPECT_EQ(there.size() + 1, ListFiles(c.directory).size()) << "the temporary is beside it";
    EXPECT_EQ(std::string(c.directory) == "." ? std::string::npos : std::strlen(c.directory),
              file.actualName.find('/'));
    EXPECT_EQ("", ReadFile(file.actualName)) << "the temporary starts empty";
    file.writer->WriteLine("NEW");
    EXPECT_EQ("OLD\r\n", ReadFile(c.written));
    CloseFile(files_, file);
    EXPECT_EQ("NEW\r\n", ReadFile(c.written));
    EXPECT_EQ(std::vector<std::string>{}, files_.Temporaries);
    EXPECT_EQ(here, ListFiles());
    EXPECT_EQ(there, ListFiles(c.directory));
  }
}

TEST_F(FileAccessTest, WritingCreatesANewFileWithTheTypedSpelling) {
  WriteFile("sub/keep.s", "");
  struct Case {
    const char* requested;
    const char* typed;
    const char* created;
  };
  const Case kCases[] = {
      {"OUT.S", "Out.s", "Out.s"},                       // short: renamed from a temporary
      {"LONGOUTPUT.S", "LongOutput.s", "LongOutput.s"},  // long: the same
      {"\"MY OUT.S\"", "\"My Out.s\"", "My Out.s"},      // quotes removed
      {"SUB\\NEWOUTPUT.S", "Sub\\NewOutput.s", "sub/NewOutput.s"},  // directory found anyway
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.requested);
    OpenedFile file = Output(c.requested, c.typed);
    ASSERT_TRUE(Open(file));
    file.writer->WriteLine(c.requested);
    CloseFile(files_, file);
    EXPECT_EQ(std::string(c.requested) + "\r\n", ReadFile(c.created));
  }
  EXPECT_EQ((std::vector<std::string>{"LongOutput.s", "My Out.s", "Out.s", "sub"}), ListFiles());
  EXPECT_EQ((std::vector<std::string>{"NewOutput.s", "keep.s"}), ListFiles("sub"));
}

// A failed run leaves the named output as it was and no temporary: the
// record of the output goes as the run ends, closing its temporary as it
// stands, and then the temporary is removed.
TEST_F(FileAccessTest, AbandonedOutputLeavesTheNamedFileAndNoTemporary) {
  WriteFile("longoutput.s", "OLD\r\n");
  WriteFile("sub/keep.s", "");
  const std::size_t descriptors = OpenDescriptors();
  for (const char* typed : {"longoutput.s", "LONGOUTPUT.S", "\"sub/new out.s\""}) {
    SCOPED_TRACE(typed);
    FileAccess files;
    {
      OpenedFile file;
      file.requestedName = typed;
      file.path = ResolveOutputName(files.Listings, typed, typed);
      file.mode = OpenMode::Write;
      std::string message;
      ASSERT_TRUE(OpenFile(files, file, message));
      ASSERT_TRUE(file.viaTemp);
      file.writer->WriteLine("PARTIAL");
    }
    EXPECT_EQ(descriptors, OpenDescriptors()) << "the temporary was closed";
    AbandonFiles(files);
    EXPECT_EQ(std::vector<std::string>{}, files.Temporaries);
    EXPECT_EQ(1, NextFileNumber(files));
    EXPECT_EQ((std::vector<std::string>{"longoutput.s", "sub"}), ListFiles());
    EXPECT_EQ((std::vector<std::string>{"keep.s"}), ListFiles("sub"));
    EXPECT_EQ("OLD\r\n", ReadFile("longoutput.s"));
  }
}

// The output is met at the open, before anything is read: whatever the
// system says of its name but "does not exist", and a file that may not be
// written, stops the run there, named as typed, and no temporary is made.
TEST_F(FileAccessTest, OutputThatCannotBeWrittenStopsAtTheOpen) {
  ASSERT_EQ(0, mkdir("dir.s", 0755));
  ASSERT_EQ(0, symlink("loop_b.s", "loop_a.s"));
  ASSERT_EQ(0, symlink("loop_a.s", "loop_b.s"));
  const std::string tooLong = "dir.s/" + std::string(300, 'x') + ".s";
  struct Case {
    const char* typed;
    int error;
  };
  const Case kCases[] = {
      {"nodir/longoutput.s", ENOENT},  // its directory does not exist
      {"\"nodir/my out.s\"", ENOENT},  // quoted, the same
      {"longoutput.s/x.s", ENOTDIR},   // a "directory" that is a file
      {"dir.s", EISDIR},               // short: written directly, as before
      {"\"dir.s\"", EISDIR},           // an existing directory gets no temporary
      {"\"\"", ENOENT},                // quotes alone name no file
      {"\"nodir/\"", EISDIR},          // nor does a name ending in "/"
      {tooLong.c_str(), ENAMETOOLONG},  // more than the file system holds, in a directory that is there
      {"loop_a.s", ELOOP},              // a loop of links
      {"out.s/x.s", ENOENT},            // short names are met the same way
  };
  WriteFile("longoutput.s", "OLD\r\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    OpenedFile file = Output(c.typed, c.typed);
    EXPECT_EQ(std::string("Cannot create ") + c.typed + ": " + std::strerror(c.error) + ".",
              RefusalOf([&] { Open(file); }));
    EXPECT_EQ(std::vector<std::string>{}, files_.Temporaries);
    EXPECT_EQ((std::vector<std::string>{"dir.s", "longoutput.s", "loop_a.s", "loop_b.s"}),
              ListFiles());
    EXPECT_EQ("OLD\r\n", ReadFile("longoutput.s"));
  }
}

// When the temporary cannot take the output's place, the run stops (the
// reasons and the message are PlaceTemporaries' own, in output_file_test),
// and the temporary is no longer the run's to remove: it holds the only
// complete merge, so the end of the run keeps it.
TEST_F(FileAccessTest, ATemporaryThatCouldNotBePlacedOutlivesTheRun) {
  WriteFile("longoutput.s", "OLD\r\n");
  OpenedFile file = Output("LONGOUTPUT.S", "LongOutput.s");
  ASSERT_TRUE(Open(file));
  file.writer->WriteLine("KEPT");
  // The output becomes a directory while the run goes on.
  ASSERT_EQ(0, unlink("longoutput.s"));
  ASSERT_EQ(0, mkdir("longoutput.s", 0755));
  EXPECT_NE("<nothing thrown>", RefusalOf([&] { CloseFile(files_, file); }));
  EXPECT_EQ(1, NextFileNumber(files_)) << "the temporary was closed before";
  EXPECT_EQ("KEPT\r\n", ReadFile(file.actualName));
  AbandonFiles(files_);
  EXPECT_EQ("KEPT\r\n", ReadFile(file.actualName)) << "the end of the run keeps it too";
  EXPECT_EQ((std::vector<std::string>{file.actualName, "longoutput.s"}), ListFiles());
}

TEST_F(FileAccessTest, OpenTakesTheLowestFreeFileNumber) {
  for (const char* name : {"a.s", "b.s", "c.s"}) WriteFile(name, "X\r\n");
  OpenedFile a, b, c;
  a.requestedName = "A.S";
  b.requestedName = "B.S";
  c.requestedName = "C.S";
  OpenedFile out = Output("OUT.S", "out.s");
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
  EXPECT_EQ(4, NextFileNumber(files_));
  CloseFile(files_, b);
  EXPECT_EQ(2, NextFileNumber(files_));
  CloseFile(files_, c);
  CloseFile(files_, out);
  EXPECT_EQ(1, NextFileNumber(files_));
}

// Files opened one after another work in the buffer of the one closed
// before: a run makes one buffer for each file it has open at once.
TEST_F(FileAccessTest, FilesOpenedInTurnShareTheirBuffers) {
  for (const char* name : {"a.s", "b.s"}) WriteFile(name, "X\r\n");
  OpenedFile out = Output("OUT.S", "out.s");
  ASSERT_TRUE(Open(out));
  for (const char* name : {"A.S", "B.S", "A.S"}) {
    SCOPED_TRACE(name);
    OpenedFile module;
    module.requestedName = name;
    ASSERT_TRUE(Open(module));
    EXPECT_EQ(0u, files_.Buffers.Kept());
    CloseFile(files_, module);
    EXPECT_EQ(1u, files_.Buffers.Kept()) << "the module's buffer is kept for the next";
  }
  CloseFile(files_, out);
  EXPECT_EQ(2u, files_.Buffers.Kept());
}

}  // namespace
