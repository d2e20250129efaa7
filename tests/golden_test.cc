// Golden cases: each directory under tests/golden holds a command line (args,
// one argument per line; or args0, each argument ended by a NUL byte, where
// an argument holds a line end),
// the input files (in/), the files the run creates or changes (expect/), and
// the console bytes and exit status; a file stdin, when there is one, is piped
// to the run as its standard input (else it reads /dev/null), "{HERE}" in it
// standing for the run's directory. Every input must
// be left as it was and no other file may remain. A case that cannot hold for
// a Windows build (brindle.exe) says why in a file skip-windows. The built binary runs on a
// copy of the inputs; tests/bless rewrites the expectations after a deliberate
// change.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

const std::string GoldenDirectory = std::string(BRINDLE_SOURCE_DIR) + "/tests/golden";

bool IsDirectory(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The case directories, sorted.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const std::string& name : ListFiles(GoldenDirectory)) {
    if (IsDirectory(GoldenDirectory + "/" + name)) names.push_back(name);
  }
  return names;
}

// Every file under directory as a path relative to it, sorted; an empty
// directory shows as its path followed by "/", so nothing can hide.
void ListTree(const std::string& directory, const std::string& prefix,
              std::vector<std::string>& paths) {
  std::vector<std::string> names = ListFiles(directory);
  if (names.empty() && !prefix.empty()) paths.push_back(prefix);
  for (const std::string& name : names) {
    if (IsDirectory(directory + "/" + name)) {
      ListTree(directory + "/" + name, prefix + name + "/", paths);
    } else {
      paths.push_back(prefix + name);
    }
  }
}

std::vector<std::string> TreeOf(const std::string& directory) {
  std::vector<std::string> paths;
  if (IsDirectory(directory)) ListTree(directory, "", paths);
  return paths;
}

// Each argument ended by ender (the last one may lack it); an empty one is an
// empty argument.
std::vector<std::string> ArgumentsOf(const std::string& text, char ender) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(ender, start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// The program judged is a Windows build, told by its name.
bool JudgingWindowsBuild() {
  const char* binary = std::getenv("BRINDLE_TEST_BINARY");
  std::string name = binary != nullptr ? binary : "";
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

// A case's standard input with "{HERE}" replaced by the run's directory as a
// message names it absolutely, and "{LONG HERE}" by the same in the system's
// long form: on Windows with the drive letter Wine gives the root (Z:) and
// "\" between the parts, the long form with "\\?\" in front; elsewhere
// both are the directory's path.
std::string WithRunDirectory(std::string text, const std::string& directory) {
  std::string here = directory, longHere = directory;
  if (JudgingWindowsBuild()) {
    here = "Z:" + directory;
    std::replace(here.begin(), here.end(), '/', '\\');
    longHere = "\\\\?\\" + here;
  }
  for (auto [placeholder, path] : {std::pair<std::string, std::string>{"{LONG HERE}", longHere},
                                   {"{HERE}", here}}) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + path.size()))
      text.replace(at, placeholder.size(), path);
  }
  return text;
}

class Golden : public ScratchTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Golden, Matches) {
  const std::string caseDirectory = GoldenDirectory + "/" + GetParam();
  if (JudgingWindowsBuild() && access((caseDirectory + "/skip-windows").c_str(), F_OK) == 0) {
    GTEST_SKIP() << ReadFile(caseDirectory + "/skip-windows");
  }
  for (const std::string& path : TreeOf(caseDirectory + "/in")) {
    WriteFile(path, ReadFile(caseDirectory + "/in/" + path));
  }
  bool nulEnded = access((caseDirectory + "/args0").c_str(), F_OK) == 0;
  std::string argumentText = ReadFile(caseDirectory + (nulEnded ? "/args0" : "/args"));
  ASSERT_NE(argumentText, "<missing>");

  std::optional<std::string> input;
  if (access((caseDirectory + "/stdin").c_str(), F_OK) == 0) {
    input = WithRunDirectory(ReadFile(caseDirectory + "/stdin"), dir_);
  }

  RunResult run = RunBinary(ArgumentsOf(argumentText, nulEnded ? '\0' : '\n'), nullptr, input);

  EXPECT_EQ(run.status, std::stoi(ReadFile(caseDirectory + "/status")));
  EXPECT_EQ(run.out, ReadFile(caseDirectory + "/stdout")) << "standard output";
  EXPECT_EQ(run.err, ReadFile(caseDirectory + "/stderr")) << "standard error";
  // Exactly the inputs and the expected files: a leftover temporary is a fault too.
  std::vector<std::string> inputs = TreeOf(caseDirectory + "/in");
  std::vector<std::string> made = TreeOf(caseDirectory + "/expect");
  std::vector<std::string> expected;
  std::set_union(inputs.begin(), inputs.end(), made.begin(), made.end(),
                 std::back_inserter(expected));
  EXPECT_EQ(TreeOf("."), expected) << "files after the run";
  for (const std::string& path : expected) {
    bool changed = std::binary_search(made.begin(), made.end(), path);
    EXPECT_EQ(ReadFile(path), ReadFile(caseDirectory + (changed ? "/expect/" : "/in/") + path))
        << path;
  }
}

// Each test is named after its case directory, any character a test name
// cannot hold turned into "_".
std::string CaseName(const ::testing::TestParamInfo<std::string>& param) {
  std::string name = param.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(, Golden, ::testing::ValuesIn(CaseNames()), CaseName);

}  // namespace
