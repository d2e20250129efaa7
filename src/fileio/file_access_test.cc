// Tests of temporary names, the existence test, and opening and closing files
// directly or through a temporary, in a scratch directory.
#include "fileio/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/errors.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// Each test has the file access of one run.
class FileAccessTest : public ScratchTest {
 protected:
  // Every line of an open file.
  std::vector<std::string> ReadLines(int number) {
    std::vector<std::string> lines;
    std::string_view line;
    while (ReadLine(files_.Files, number, line)) lines.emplace_back(line);
    return lines;
  }

  bool Open(OpenedFile& file) {
    std::string message;
    bool opened = OpenFile(files_, file, message);
    EXPECT_EQ("", message) << "a message only for a file that is missing";
    return opened;
  }

  FileAccess files_;
};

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

// Makes the current directory one that takes no new file for this process.
// As root, permission bits stop nothing, so the effective ids become nobody's
// until Leave or the guard's end. Enter gives why that cannot be arranged, or "".
class NoNewFilesHere {
 public:
  NoNewFilesHere() = default;
  NoNewFilesHere(const NoNewFilesHere&) = delete;
  NoNewFilesHere& operator=(const NoNewFilesHere&) = delete;
  ~NoNewFilesHere() { Leave(); }

  std::string Enter() {
    if (geteuid() == 0) {
      if (setegid(kNobody) != 0) return std::string("setegid: ") + std::strerror(errno);
      if (seteuid(kNobody) != 0) {
        std::string why = std::string("seteuid: ") + std::strerror(errno);
        setegid(0);
        return why;
      }
      dropped_ = true;
    }
    int fd = open("probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      unlink("probe");
      return "the directory takes new files all the same";
    }
    if (errno != EACCES && errno != EPERM && errno != EROFS) {
      return std::string("the directory refuses otherwise: ") + std::strerror(errno);
    }
    return "";
  }

  void Leave() {
    if (!dropped_) return;
    dropped_ = false;
    EXPECT_EQ(0, seteuid(0));
    EXPECT_EQ(0, setegid(0));
  }

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_ = false;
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
    EXPECT_EQ(c.names[0], MakeTempName(files_, "", 1, c.seed));
    EXPECT_EQ(c.seed, files_.TempCounter);
    for (std::size_t k = 1; k < c.names.size(); ++k) {
      EXPECT_EQ(c.names[k], MakeTempName(files_, "", 0, 0));
    }
  }
  EXPECT_TRUE(ListFiles().empty()) << "no name without a source creates a file";
}

TEST_F(FileAccessTest, MakeTempNameSkipsNamesAlreadyThere) {
  WriteFile("00004712.tmp", "mine");
  WriteFile("00004713.TMP", "mine too");
  MakeTempName(files_, "", 1, 4711);
  EXPECT_EQ("00004714.TMP", MakeTempName(files_, "", 0, 0));
  EXPECT_EQ(4714, files_.TempCounter);
  EXPECT_FALSE(FileExists(files_, "A.S"));  // the existence test's name is the next free one
  EXPECT_EQ(4715, files_.TempCounter);
  EXPECT_EQ("mine", ReadFile("00004712.tmp"));
  EXPECT_EQ("mine too", ReadFile("00004713.TMP"));
  EXPECT_EQ((std::vector<std::string>{"00004712.tmp", "00004713.TMP"}), ListFiles());
}

TEST_F(FileAccessTest, MakeTempNameSkipsANameThatAppearsDuringTheRun) {
  MakeTempName(files_, "", 1, 4711);
  EXPECT_EQ("00004712.TMP", MakeTempName(files_, "", 0, 0));  // the directory has been looked at
  WriteFile("00004713.tmp", "another program's");
  EXPECT_EQ("00004714.TMP", MakeTempName(files_, "", 0, 0));
  EXPECT_EQ("another program's", ReadFile("00004713.tmp"));
}

TEST_F(FileAccessTest, MakeTempNameCopiesAnExistingSource) {
  const std::string bytes("A\r\n\0\032B\n", 7);
  WriteFile("long source.s", bytes);
  MakeTempName(files_, "", 1, 10);
  EXPECT_EQ("00000011.TMP", MakeTempName(files_, "\"LONG SOURCE.S\"", 0, 0));
  EXPECT_EQ(bytes, ReadFile("00000011.TMP"));
  EXPECT_EQ("00000012.TMP", MakeTempName(files_, "\"NO SOURCE.S\"", 0, 0));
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
  std::int32_t counter = files_.TempCounter;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, FileExists(files_, c.name));
    EXPECT_EQ(++counter, files_.TempCounter) << "one temporary name per test";
    EXPECT_EQ(before, ListFiles()) << "no temporary or other file is left behind";
  }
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
  ASSERT_EQ(0, symlink("gone", "00000016.TMP"));  // a link to nothing is there all the same
  MakeTempName(files_, "", 1, 10);
  DirectoryWatch watch(".");
  ASSERT_TRUE(watch.Watching()) << std::strerror(errno);
  struct Case {
    const char* name;
    bool exists;
    std::int32_t counter;                // after the test
    std::vector<std::string> appearing;  // made by another program just before
  };
  const Case kCases[] = {
      {"A.S", true, 14, {}},         // 11 to 13 are there
      {"MISSING.S", false, 17, {}},  // 14 was taken, 15 and 16 are there
      {"\"SUB\\B.S\"", true, 20, {"00000018.tmp", "00000019.TMP"}},
      {"SUB", false, 21, {}},
      {"00000011.TMP", true, 22, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : c.appearing) WriteFile(name, "another program's");
    std::vector<std::string> seen = watch.Changes();
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    ASSERT_EQ(c.appearing, seen) << "the watch sees files being made";
    const std::vector<std::string> before = ListFiles();
    EXPECT_EQ(c.exists, FileExists(files_, c.name));
    EXPECT_EQ(c.counter, files_.TempCounter);
    EXPECT_EQ(before, ListFiles());
    EXPECT_EQ(std::vector<std::string>{}, watch.Changes()) << "nothing was written";
  }
  // A long run of tests: one step each, and still nothing written.
  for (std::int32_t k = 1; k <= 500; ++k) {
    ASSERT_EQ(k % 2 == 0, FileExists(files_, k % 2 == 0 ? "a.s" : "b.s"));
    ASSERT_EQ(22 + k, files_.TempCounter);
  }
  EXPECT_EQ(std::vector<std::string>{}, watch.Changes());
  EXPECT_EQ(std::vector<std::string>{"b.s"}, ListFiles("sub"));
  EXPECT_EQ("A\r\n", ReadFile("a.s"));
  EXPECT_EQ(1, LowestFreeFileNumber(files_.Files)) << "no file number is taken";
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
    std::int32_t counter = files_.TempCounter;
    OpenedFile file;
    file.requestedName = c.name;
    file.mode = 0;
    std::string message;
    EXPECT_FALSE(OpenFile(files_, file, message));
    EXPECT_EQ(std::string(c.name) + " does not exist.", message);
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
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(c.viaTemp, file.viaTemp);
    EXPECT_EQ(c.name, file.requestedName);
    if (c.viaTemp) {
      EXPECT_TRUE(IsTempName(file.actualName)) << file.actualName;
      EXPECT_EQ(ReadFile(file.actualName), ReadFile(ResolveName(files_.Listings, c.name)));
    } else {
      EXPECT_EQ(c.name, file.actualName);
    }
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
  EXPECT_EQ(counter + 1, files_.TempCounter);
  ASSERT_TRUE(IsTempName(file.actualName)) << file.actualName;
  EXPECT_EQ("", ReadFile(file.actualName)) << "the temporary starts empty";
  WriteLine(files_.Files, file.fileNumber, "NEW");
  EXPECT_EQ("OLD\r\n", ReadFile("my out.s"));
  CloseFile(files_, file);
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
    ASSERT_TRUE(Open(file));
    WriteLine(files_.Files, file.fileNumber, c.requested);
    CloseFile(files_, file);
    EXPECT_EQ(std::string(c.requested) + "\r\n", ReadFile(c.created));
  }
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
  EXPECT_EQ("", ReadFile("out.s"));
  CloseFile(files_, file);
  EXPECT_EQ((std::vector<std::string>{"out.s"}), ListFiles());
}

TEST_F(FileAccessTest, FailedCopyBackKeepsTheTemporaryAndStops) {
  OpenedFile file;
  file.requestedName = "\"NODIR\\MY OUT.S\"";
  file.mode = 1;
  ASSERT_TRUE(Open(file));
  WriteLine(files_.Files, file.fileNumber, "KEPT");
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
  EXPECT_EQ(2, LowestFreeFileNumber(files_.Files));
  CloseFile(files_, c);
  CloseFile(files_, out);
  EXPECT_EQ(1, LowestFreeFileNumber(files_.Files));
}

// Where the current directory takes no temporary, a quoted or long name is
// read or written directly, and the counter steps as if the temporary had
// been made.
TEST_F(FileAccessTest, WhereTheDirectoryRefusesTemporariesNamesAreUsedDirectly) {
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));  // reachable by others
  WriteFile("ro/long source.s", "A\r\n");
  WriteFile("ro/longmodule.s", "B\r\n");
  WriteFile("ro/my out.s", "OLD\r\n");
  WriteFile("ro/00000042.tmp", "");
  WriteFile("ro/out/keep", "");
  ASSERT_EQ(0, chmod("ro/my out.s", 0666));
  ASSERT_EQ(0, chmod("ro/out", 0777));
  ASSERT_EQ(0, chmod("ro", 0555));
  ASSERT_EQ(0, chdir("ro"));
  const std::vector<std::string> before = ListFiles();
  const uid_t euid = geteuid();
  const gid_t egid = getegid();
  {
    NoNewFilesHere guard;
    const std::string why = guard.Enter();
    if (!why.empty()) {
      guard.Leave();
      ASSERT_EQ(0, chdir(dir_.c_str()));
      GTEST_SKIP() << why;
    }
    MakeTempName(files_, "", 1, 40);
    EXPECT_EQ("", MakeTempName(files_, "\"LONG SOURCE.S\"", 0, 0));
    EXPECT_EQ(41, files_.TempCounter);
    EXPECT_EQ("", MakeTempName(files_, "LONGMODULE.S", 0, 0));
    EXPECT_EQ(43, files_.TempCounter) << "a name that is there is still stepped past";
    EXPECT_EQ("00000044.TMP", MakeTempName(files_, "\"NO SOURCE.S\"", 0, 0))
        << "nothing to copy, so nothing refused";

    struct Case {
      const char* name;
      std::vector<std::string> lines;
    };
    const Case kCases[] = {
        {"\"LONG SOURCE.S\"", {"A"}},
        {"LONGMODULE.S", {"B"}},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      std::int32_t counter = files_.TempCounter;
      OpenedFile file;
      file.requestedName = c.name;
      ASSERT_TRUE(Open(file));
      EXPECT_FALSE(file.viaTemp);
      EXPECT_EQ(c.name, file.actualName);
      EXPECT_EQ(counter + 2, files_.TempCounter) << "the temporary and the existence test";
      EXPECT_EQ(c.lines, ReadLines(file.fileNumber));
      CloseFile(files_, file);
    }

    struct Output {
      const char* requested;
      const char* typed;
      const char* written;
    };
    const Output kOutputs[] = {
        {"\"MY OUT.S\"", "\"My Out.s\"", "my out.s"},                    // found as it is
        {"OUT\\LONGOUTPUT.S", "Out\\LongOutput.s", "out/LongOutput.s"},  // made in its directory
    };
    for (const Output& o : kOutputs) {
      SCOPED_TRACE(o.requested);
      std::int32_t counter = files_.TempCounter;
      OpenedFile file;
      file.requestedName = o.requested;
      file.typedName = o.typed;
      file.mode = 1;
      ASSERT_TRUE(Open(file));
      EXPECT_FALSE(file.viaTemp);
      EXPECT_EQ(o.requested, file.actualName);
      EXPECT_EQ(counter + 1, files_.TempCounter) << "the temporary not made";
      WriteLine(files_.Files, file.fileNumber, "NEW");
      CloseFile(files_, file);
      EXPECT_EQ("NEW\r\n", ReadFile(o.written));
    }
  }
  EXPECT_EQ(euid, geteuid()) << "the ids are back";
  EXPECT_EQ(egid, getegid());
  EXPECT_EQ(before, ListFiles()) << "no temporary was made";
  EXPECT_EQ((std::vector<std::string>{"LongOutput.s", "keep"}), ListFiles("out"));
  EXPECT_EQ("A\r\n", ReadFile("long source.s"));
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

}  // namespace
