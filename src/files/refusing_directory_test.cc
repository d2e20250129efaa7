// Tests of file access where the current directory takes no temporary, in a
// scratch directory made read-only, or cannot be listed.
#include <dirent.h>
#include <fcntl.h>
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
#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

// As root, permission bits stop nothing, so the effective ids become
// nobody's until Leave or the guard's end. Enter gives why that cannot be
// arranged, or "".
class NobodyIfRoot {
 public:
  NobodyIfRoot() = default;
  NobodyIfRoot(const NobodyIfRoot&) = delete;
  NobodyIfRoot& operator=(const NobodyIfRoot&) = delete;
  ~NobodyIfRoot() { Leave(); }

  std::string Enter() {
    if (geteuid() != 0) return "";
    if (setegid(kNobody) != 0) return std::string("setegid: ") + std::strerror(errno);
    if (seteuid(kNobody) != 0) {
      std::string why = std::string("seteuid: ") + std::strerror(errno);
      setegid(0);
      return why;
    }
    dropped_ = true;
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

// Makes the current directory one that takes no new file for this process.
// Enter gives why that cannot be arranged, or "".
class NoNewFilesHere {
 public:
  std::string Enter() {
    std::string why = ids_.Enter();
    if (!why.empty()) return why;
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

  void Leave() { ids_.Leave(); }

 private:
  NobodyIfRoot ids_;
};

// Makes the current directory one this process may enter but not list, where
// the entry named known is reached all the same. Enter gives why that cannot
// be arranged, or "".
class NoListingHere {
 public:
  std::string Enter(const char* known) {
    std::string why = ids_.Enter();
    if (!why.empty()) return why;
    struct stat info;
    if (lstat(known, &info) != 0) return std::string(known) + ": " + std::strerror(errno);
    DIR* dir = opendir(".");
    if (dir == nullptr) return "";
    closedir(dir);
    return "the directory can be listed all the same";
  }

  void Leave() { ids_.Leave(); }

 private:
  NobodyIfRoot ids_;
};

// Where the output's directory takes no temporary, an output that is there
// and may be written is written in place, and the counter steps as if the
// temporary had been made; one that is not there cannot be made either.
// Quoted and long names are read directly wherever they are.
TEST_F(FileAccessTest, WhereTheDirectoryRefusesTemporariesTheOutputIsWrittenInPlace) {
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
    SeedTempCounter(files_, 40);

    struct Case {
      const char* name;
      std::vector<std::string> lines;
      std::int32_t counter;  // after the copy's name and the existence test
    };
    const Case kCases[] = {
        {"\"LONG SOURCE.S\"", {"A"}, 43},  // 00000042.tmp is stepped past
        {"LONGMODULE.S", {"B"}, 45},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      OpenedFile file;
      file.requestedName = c.name;
      ASSERT_TRUE(Open(file));
      EXPECT_FALSE(file.viaTemp);
      EXPECT_EQ(c.name, file.actualName);
      EXPECT_EQ(c.counter, files_.TempCounter);
      EXPECT_EQ(c.lines, ReadLines(file));
      CloseFile(files_, file);
    }

    struct OutputCase {
      const char* requested;
      const char* typed;
      bool viaTemp;
      const char* written;
    };
    const OutputCase kOutputs[] = {
        {"\"MY OUT.S\"", "\"My Out.s\"", false, "my out.s"},  // in place
        {"OUT\\LONGOUTPUT.S", "Out\\LongOutput.s", true,
         "out/LongOutput.s"},  // its directory takes one
    };
    for (const OutputCase& o : kOutputs) {
      SCOPED_TRACE(o.requested);
      std::int32_t counter = files_.TempCounter;
      OpenedFile file = Output(o.requested, o.typed);
      ASSERT_TRUE(Open(file));
      EXPECT_EQ(o.viaTemp, file.viaTemp);
      EXPECT_EQ(counter + 1, files_.TempCounter) << "one temporary name, made or not";
      file.writer->WriteLine("NEW");
      CloseFile(files_, file);
      EXPECT_EQ("NEW\r\n", ReadFile(o.written));
    }

    OpenedFile missing = Output("\"NEW OUT.S\"", "\"new out.s\"");
    EXPECT_EQ(std::string("Cannot create \"new out.s\": ") + std::strerror(EACCES) + ".",
              RefusalOf([&] { Open(missing); }));
  }
  EXPECT_EQ(euid, geteuid()) << "the ids are back";
  EXPECT_EQ(egid, getegid());
  EXPECT_EQ(before, ListFiles()) << "no temporary was made";
  EXPECT_EQ((std::vector<std::string>{"LongOutput.s", "keep"}), ListFiles("out"));
  EXPECT_EQ("A\r\n", ReadFile("long source.s"));
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

// Where the current directory cannot be listed, each name is looked for as
// asked and as its lower-case twin, so the counter still steps past a
// temporary another program made there in lower case.
TEST_F(FileAccessTest, WhereTheDirectoryCannotBeListedTempNamesSkipLowerCaseTwins) {
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));  // reachable by others
  WriteFile("unlisted/00000041.tmp", "");
  ASSERT_EQ(0, chmod("unlisted", 0333));
  ASSERT_EQ(0, chdir("unlisted"));
  {
    NoListingHere guard;
    const std::string why = guard.Enter("00000041.tmp");
    if (!why.empty()) {
      guard.Leave();
      ASSERT_EQ(0, chdir(dir_.c_str()));
      GTEST_SKIP() << why;
    }
    SeedTempCounter(files_, 40);
    EXPECT_EQ("00000042.TMP", MakeTempName(files_, ""));
  }
  ASSERT_EQ(0, chdir(dir_.c_str()));
}

}  // namespace
