// Tests of file access where the current directory takes no temporary, in a
// scratch directory made read-only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/file_access.h"
#include "fileio/file_access_test_support.h"
#include "platform/platform.h"
#include "support.h"

namespace {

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
