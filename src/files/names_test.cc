// Tests of name lookup: components found case-insensitively, the output's
// name, directory entries and the path make is given.
#include "files/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_access_test_support.h"
#include "support.h"

namespace {

class NamesTest : public ListingsTest {};

TEST_F(NamesTest, ResolveNameFindsEachComponentCaseInsensitively) {
  WriteFile("Foo.s", "");
  WriteFile("fOO.s", "");
  WriteFile("Sub/Inner.s", "");
  WriteFile("c:/x.s", "");
  WriteFile("at@[.s", "");
  WriteFile(".a", "");
  WriteFile("Sub/..b", "");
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
      {".A", ".a"},  // a name that starts with a dot is no "." or ".."
      {"SUB\\..B", "Sub/..b"},
      {"C:\\X.S", "c:/x.s"},                             // a drive letter is an ordinary part
      {"AT@[.S", "at@[.s"},                              // only letters have a case:
      {"AT`[.S", "AT`[.S"},                              // "`" is not "@" in lower case
      {"AT@{.S", "AT@{.S"},                              // nor "{" "["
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

// Letter case is ignored for ASCII letters alone, in long names as in short
// ones: the bytes next to the letters ("@", "[", "`", "{") and bytes above
// 0x7F are compared as they stand.
TEST(CaseBlindEqual, FoldsAsciiLettersOnly) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case kCases[] = {
      {"SOUND_PLAYER_0001.S", "sound_player_0001.s", true},
      {"Sound_Player_0001.s", "sOUND_pLAYER_0001.S", true},
      {"AZ@[AZ`{az.s", "az@[az`{AZ.S", true},
      {"ABCDEFGH@", "abcdefgh`", false},  // "@" and "`" differ by 0x20 but are no letters
      {"ABCDEFGH[", "abcdefgh{", false},
      {"sound_player_0001.s", "sound_player_0002.s", false},
      {"\xC9" "CRAN_LONG.S", "\xE9" "cran_long.s", false},  // only ASCII letters fold
      {"LONGNAMEX", "LONGNAME", false},
  };
  CaseBlindEqual equal;
  CaseBlindHash hash;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(c.equal, equal(c.a, c.b));
    EXPECT_EQ(c.equal, equal(c.b, c.a));
    if (c.equal) {
      EXPECT_EQ(hash(c.a), hash(c.b));
    }
  }
}

// The files beside a name, wherever its directory is and however it is
// spelt; directories do not count, and a directory that is not there has none.
TEST_F(NamesTest, FilesBesideANameAreTheRegularFilesOfItsDirectory) {
  for (const char* file : {"sound.s", "main.s", "Sub/Video.s", "Sub/b.s"}) WriteFile(file, "");
  ASSERT_EQ(0, mkdir("dir.s", 0755));
  struct Case {
    const char* name;
    const char* directory;
    std::vector<std::string> files;
  };
  const Case kCases[] = {
      {"SOUNDD.S", "", {"main.s", "sound.s"}},        // the current directory
      {"SUB\\VDIEO.S", "Sub/", {"Video.s", "b.s"}},   // spelt as on disk, in byte order
      {"\"sub/x y.s\"", "Sub/", {"Video.s", "b.s"}},  // quotes removed
      {"NODIR\\SOUND.S", "", {}},                     // a directory that is not there
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory = "<unset>";
    EXPECT_EQ(c.files, FilesBeside(listings_, c.name, directory));
    EXPECT_EQ(c.directory, directory);
  }
}

TEST_F(NamesTest, DirectoryHasAnyEntryInAnyLetterCase) {
  WriteFile("Sub/Inner.s", "");
  WriteFile("00000007.tmp", "");
  EXPECT_TRUE(DirectoryHas(listings_, "", "00000007.TMP"));
  EXPECT_TRUE(DirectoryHas(listings_, "", "SUB"));
  EXPECT_FALSE(DirectoryHas(listings_, "", "INNER.S"));
  EXPECT_FALSE(DirectoryHas(listings_, "", "00000008.TMP"));
  EXPECT_TRUE(DirectoryHas(listings_, "Sub/", "INNER.S"));  // any directory, as resolved
  EXPECT_FALSE(DirectoryHas(listings_, "Sub/", "00000007.TMP"));
  EXPECT_FALSE(DirectoryHas(listings_, "nodir/", "INNER.S"));
}

// What a name stands for, so --check can say why the build passes over it.
TEST_F(NamesTest, KindOfNameTellsFilesDirectoriesAndTheRest) {
  WriteFile("Sub/Inner.s", "");
  ASSERT_EQ(0, mkfifo("Pipe", 0600));
  ASSERT_EQ(0, symlink("Sub", "Link"));
  struct Case {
    const char* name;
    NameKind kind;
  };
  const Case kCases[] = {
      {"SUB\\INNER.S", NameKind::RegularFile},
      {"\"SUB\"", NameKind::Directory},  // quotes removed, as the build removes them
      {"LINK", NameKind::Directory},     // links followed
      {"PIPE", NameKind::Other},
      {"MISSING.S", NameKind::Missing},
      {"SUB\\INNER.S\\X", NameKind::Missing},  // a file is no directory
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, KindOfName(listings_, c.name));
  }
}

// The listing made at the first look stays true for the files the run makes
// and removes, however the directory is named, and still prefers an exact
// spelling to the first case-insensitive one.
TEST_F(NamesTest, ListingsFollowTheFilesTheRunMakesAndRemoves) {
  WriteFile("Foo.s", "");
  WriteFile("Sub/Inner.s", "");
  EXPECT_EQ("Foo.s", ResolveName(listings_, "FOO.S"));      // "" is listed
  EXPECT_EQ("./Foo.s", ResolveName(listings_, "./FOO.S"));  // and "./", the same directory
  EXPECT_FALSE(DirectoryHas(listings_, "", "00000001.TMP"));

  WriteFile("FOO.S", "");
  NoteFileMade(listings_, "FOO.S");
  EXPECT_EQ("FOO.S", ResolveName(listings_, "FOO.S"));  // an exact match wins
  EXPECT_EQ("FOO.S", ResolveName(listings_, "foo.s"));  // else the first in byte order
  EXPECT_EQ("Foo.s", ResolveName(listings_, "Foo.s"));
  EXPECT_EQ("./FOO.S", ResolveName(listings_, "./foo.s"));
  EXPECT_TRUE(IsRegularFile(listings_, "FOO.S"));

  // Made under another name of the current directory.
  WriteFile("00000001.TMP", "");
  NoteFileMade(listings_, "Sub/../00000001.TMP");
  EXPECT_TRUE(DirectoryHas(listings_, "", "00000001.tmp"));
  EXPECT_TRUE(IsRegularFile(listings_, "./00000001.TMP"));

  ASSERT_EQ(0, unlink("FOO.S"));
  NoteFileRemoved(listings_, "FOO.S");
  EXPECT_EQ("Foo.s", ResolveName(listings_, "foo.s"));
  EXPECT_EQ("./Foo.s", ResolveName(listings_, "./FOO.S"));
  ASSERT_EQ(0, unlink("00000001.TMP"));
  NoteFileRemoved(listings_, "00000001.TMP");
  EXPECT_FALSE(DirectoryHas(listings_, "", "00000001.TMP"));
  EXPECT_FALSE(IsRegularFile(listings_, "./00000001.TMP"));
  EXPECT_EQ("Sub/Inner.s", ResolveName(listings_, "SUB\\INNER.S"));
}

// A file made through a link may stand in any directory: the listings are
// made afresh. And a link answers for its target each time it is asked.
TEST_F(NamesTest, LinksAreFollowedAfresh) {
  WriteFile("a.s", "");
  WriteFile("made/keep.s", "");
  ASSERT_EQ(0, symlink("made/target.s", "out.lnk"));
  ASSERT_EQ(0, symlink("a.s", "link.s"));
  EXPECT_EQ("made/TARGET.S", ResolveName(listings_, "MADE\\TARGET.S"));
  EXPECT_FALSE(IsRegularFile(listings_, "OUT.LNK"));
  EXPECT_TRUE(IsRegularFile(listings_, "LINK.S"));

  WriteFile("out.lnk", "written through the link");
  NoteFileMade(listings_, "out.lnk");
  EXPECT_EQ("made/target.s", ResolveName(listings_, "MADE\\TARGET.S"));
  EXPECT_TRUE(IsRegularFile(listings_, "OUT.LNK"));

  ASSERT_EQ(0, unlink("a.s"));
  ASSERT_EQ(0, mkdir("a.s", 0755));
  EXPECT_FALSE(IsRegularFile(listings_, "LINK.S")) << "the link now leads to a directory";
}

TEST_F(NamesTest, ResolveOutputNamePrefersTheTypedSpelling) {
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

TEST_F(NamesTest, DiskPathIsTheRealPathUnderTheCurrentDirectory) {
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

// A file outside the current directory is reached from it with "../", as
// far up as it takes, so that rules made of these paths stay true when the
// tree moves elsewhere whole.
TEST_F(NamesTest, DiskPathFromHereClimbsWithDotDot) {
  WriteFile("lib/Sound.s", "");
  WriteFile("project/build/Main.s", "");
  WriteFile("project/Video.s", "");
  ASSERT_EQ(0, symlink("../lib", "project/linked"));
  ASSERT_EQ(0, chdir("project/build"));
  std::string parent = dir_.substr(0, dir_.find_last_of('/'));
  const std::string scratch = dir_.substr(parent.size() + 1);
  struct Case {
    std::string name;
    std::string path;
  };
  const Case kCases[] = {
      {"MAIN.S", "Main.s"},                           // here: as DiskPath gives it
      {"..\\VIDEO.S", "../Video.s"},                  // one directory up
      {"../../LIB/SOUND.S", "../../lib/Sound.s"},     // two up, then down
      {"../LINKED/SOUND.S", "../../lib/Sound.s"},     // a link resolved first
      {dir_ + "/lib/sound.s", "../../lib/Sound.s"},   // an absolute name
      {"../../../" + scratch + "/lib/Sound.s", "../../lib/Sound.s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.path, DiskPathFromHere(listings_, c.name));
  }
  ASSERT_EQ(0, chdir(dir_.c_str()));
  ForgetDirectories(listings_);
}

// The spelling on disk is taken only for the same file: a listing made
// before another program added a name in other letters does not swap one
// file for another.
TEST_F(NamesTest, SpeltOnDiskKeepsThePathOfAnotherFile) {
  WriteFile("Game.s", "UPPER");
  EXPECT_EQ("Game.s", SpeltOnDisk(listings_, "Game.s"));  // listed now
  WriteFile("game.s", "LOWER");                            // after the listing
  EXPECT_EQ("game.s", SpeltOnDisk(listings_, "game.s"));
}

}  // namespace
