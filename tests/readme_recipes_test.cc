// The recipes in README.md, run as they are written there. A fenced block is
// a step of a recipe when the line right before its fence is a marker:
//
//   <!-- recipe NAME [status=N] [needs=PROGRAM] [write=FILE | file=FILE | part=FILE] -->
//
// The steps marked with one NAME make one recipe (one test, named NAME),
// taken in the README's order in a fresh scratch directory: examples/ there
// is a copy of the project's examples/, where the steps start, and
// build/brindle runs the built program, so "../build/brindle" works as in a
// checkout; build/ comes first on PATH, so "brindle" works as once installed.
//
// A step is one of:
// - a transcript: each line that starts with "$ " is a command, and the lines
//   up to the next command are what it prints, standard output and standard
//   error together, byte for byte. The commands of a block run one after
//   another in one /bin/sh (one line each, so "cd" and "$?" carry over), with
//   LC_ALL=C and no other variables from the environment than PATH and
//   TMPDIR. The last command must exit with status=N (0 unless given).
// - write=FILE: the block is written to FILE, each line ended with LF, as a
//   reader who makes that file would.
// - file=FILE: the block is the whole of FILE as the recipe has it so far.
// - part=FILE: an excerpt; each of the block's lines that is not empty is a
//   line of FILE, in the same order, with maybe more lines between them.
// What the commands print and what FILE holds are compared with CR LF line
// ends read as LF, since the README shows line ends as Unix ones; nothing
// else is changed. needs=PROGRAM, on any step, skips the whole recipe and
// says why when PROGRAM is not on PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string SourceDirectory = BRINDLE_SOURCE_DIR;

struct Step {
  int line = 0;                              // the README line of the marker
  std::map<std::string, std::string> words;  // status=, needs=, write=, file=, part=
  std::vector<std::string> text;             // the block's lines, fences left out
};

struct Recipe {
  std::string name;
  std::vector<Step> steps;
};

struct Readme {
  std::vector<Recipe> recipes;
  std::vector<std::string> faults;  // markers that cannot be read, with their lines
};

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

bool IsRecipeName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// The kind of a step: "write", "file", "part", or "" for a transcript.
std::string KindOf(const Step& step) {
  for (const char* kind : {"write", "file", "part"}) {
    if (step.words.count(kind)) return kind;
  }
  return "";
}

// A marker's words after "recipe": the name, then KEY=VALUE words. Returns
// what is wrong with them, or "".
std::string ReadMarker(const std::vector<std::string>& words, std::string& name, Step& step) {
  if (words.empty() || !IsRecipeName(words[0])) return "a recipe name of letters, digits and _";
  name = words[0];
  int kinds = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::size_t equals = words[i].find('=');
    std::string key = words[i].substr(0, equals);
    if (equals == std::string::npos || equals + 1 == words[i].size() ||
        (key != "status" && key != "needs" && key != "write" && key != "file" && key != "part")) {
      return "\"" + words[i] + "\" is none of status=, needs=, write=, file=, part=";
    }
    step.words[key] = words[i].substr(equals + 1);
    if (key == "write" || key == "file" || key == "part") ++kinds;
  }
  if (kinds > 1) return "one of write=, file= and part= at most";
  if (step.words.count("status") && kinds > 0) return "status= is for transcripts only";
  if (step.words.count("status") &&
      step.words["status"].find_first_not_of("0123456789") != std::string::npos) {
    return "status= takes a number";
  }
  return "";
}

Readme ReadReadme() {
  Readme readme;
  const std::string text = ReadFile(SourceDirectory + "/README.md");
  if (text == "<missing>") {
    readme.faults.push_back(SourceDirectory + "/README.md cannot be read");
    return readme;
  }
  const std::vector<std::string> lines = Lines(text);
  const std::string open = "<!-- recipe", close = "-->";
  bool inFence = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, "```")) {
      inFence = !inFence;
      continue;
    }
    if (inFence || !StartsWith(line, open + " ")) continue;
    const std::string where = "README.md line " + std::to_string(i + 1) + ": ";
    if (line.size() < open.size() + close.size() + 1 ||
        line.compare(line.size() - close.size(), close.size(), close) != 0) {
      readme.faults.push_back(where + "a marker ends with \"-->\" on its own line");
      continue;
    }
    std::string name;
    Step step;
    step.line = static_cast<int>(i + 1);
    std::string fault = ReadMarker(
        Words(line.substr(open.size(), line.size() - open.size() - close.size())), name, step);
    if (fault.empty() && (i + 1 >= lines.size() || !StartsWith(lines[i + 1], "```"))) {
      fault = "the marker stands right before a fenced block";
    }
    std::size_t end = i + 2;
    while (fault.empty() && end < lines.size() && !StartsWith(lines[end], "```")) ++end;
    if (fault.empty() && end == lines.size()) fault = "the block is never closed";
    if (fault.empty()) {
      step.text.assign(lines.begin() + static_cast<long>(i) + 2,
                       lines.begin() + static_cast<long>(end));
      if (KindOf(step).empty() && (step.text.empty() || !StartsWith(step.text[0], "$ "))) {
        fault = "a transcript starts with a \"$ \" command";
      }
    }
    if (!fault.empty()) {
      readme.faults.push_back(where + fault);
      continue;
    }
    Recipe* recipe = nullptr;
    for (Recipe& known : readme.recipes) {
      if (known.name == name) recipe = &known;
    }
    if (recipe == nullptr) {
      readme.recipes.push_back({name, {}});
      recipe = &readme.recipes.back();
    }
    recipe->steps.push_back(step);
  }
  return readme;
}

const Readme& TheReadme() {
  static const Readme readme = ReadReadme();
  return readme;
}

std::vector<std::string> RecipeNames() {
  std::vector<std::string> names;
  for (const Recipe& recipe : TheReadme().recipes) names.push_back(recipe.name);
  return names;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string WithLfEnds(const std::string& text) { return ReplaceAll(text, "\r\n", "\n"); }

// A word for /bin/sh that stands for text exactly.
std::string Quoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "'\\''") + "'"; }

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void CopyTree(const std::string& from, const std::string& to) {
  mkdir(to.c_str(), 0755);
  for (const std::string& name : ListFiles(from)) {
    if (IsDirectory(from + "/" + name)) {
      CopyTree(from + "/" + name, to + "/" + name);
    } else {
      WriteFile(to + "/" + name, ReadFile(from + "/" + name));
    }
  }
}

// A script that prints each command behind "$ " and then runs it, all in
// one shell with standard error joined to standard output: what it prints
// is the transcript itself. The status of each command is kept across the
// printing of the next one, for "echo $?".
std::string TranscriptScript(const std::vector<std::string>& text) {
  std::string script = "exec 2>&1\n";
  bool first = true;
  for (const std::string& line : text) {
    if (!StartsWith(line, "$ ")) continue;
    if (!first) script += "recipe_status=$?\n";
    script += "printf '%s\\n' " + Quoted(line) + "\n";
    if (!first) script += "(exit $recipe_status)\n";
    script += line.substr(2) + "\n";
    first = false;
  }
  return script;
}

class ReadmeRecipe : public ScratchTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The scratch layout the header describes; leaves the test in examples/.
  void SetUpScratch() {
    CopyTree(SourceDirectory + "/examples", dir_ + "/examples");
    std::string command;
    for (const std::string& word : BinaryCommand()) command += Quoted(word) + " ";
    WriteFile("build/brindle", "#!/bin/sh\nexec " + command + "\"$@\"\n");
    ASSERT_EQ(chmod("build/brindle", 0755), 0);
    ASSERT_EQ(chdir("examples"), 0);
  }

  void RunTranscript(const Step& step) {
    const char* path = std::getenv("PATH");
    const char* temporary = std::getenv("TMPDIR");
    std::vector<std::string> arguments = {
        "-i", "PATH=" + dir_ + "/build:" + (path ? path : "/usr/bin:/bin"), "LC_ALL=C"};
    if (temporary != nullptr) arguments.push_back(std::string("TMPDIR=") + temporary);
    arguments.insert(arguments.end(), {"/bin/sh", "-c", TranscriptScript(step.text)});
    RunResult run = RunProgram("/usr/bin/env", arguments);
    const std::string shownInReadme = Joined(step.text), printed = WithLfEnds(run.out);
    EXPECT_EQ(shownInReadme, printed);
    int status = step.words.count("status") ? std::stoi(step.words.at("status")) : 0;
    EXPECT_EQ(run.status, status) << "the exit status of the last command";
  }

  void CheckPart(const Step& step, const std::string& file) {
    const std::vector<std::string> lines = Lines(WithLfEnds(ReadFile(file)));
    std::size_t next = 0;
    for (const std::string& wanted : step.text) {
      if (wanted.empty()) continue;
      while (next < lines.size() && lines[next] != wanted) ++next;
      if (next == lines.size()) {
        ADD_FAILURE() << file << " has no line \"" << wanted
                      << "\" after the lines that come before it in the excerpt";
        return;
      }
      ++next;
    }
  }
};

TEST_P(ReadmeRecipe, RunsAsWritten) {
  const Recipe* recipe = nullptr;
  for (const Recipe& known : TheReadme().recipes) {
    if (known.name == GetParam()) recipe = &known;
  }
  ASSERT_NE(recipe, nullptr);
  for (const Step& step : recipe->steps) {
    if (step.words.count("needs") && FindOnPath(step.words.at("needs")).empty()) {
      GTEST_SKIP() << "the recipe needs " << step.words.at("needs") << ", which is not on PATH";
    }
  }
  SetUpScratch();
  for (const Step& step : recipe->steps) {
    SCOPED_TRACE("the block after README.md line " + std::to_string(step.line));
    const std::string kind = KindOf(step);
    const std::string file = kind.empty() ? "" : step.words.at(kind);
    if (kind.empty()) {
      RunTranscript(step);
    } else if (kind == "write") {
      WriteFile(file, Joined(step.text));
    } else if (kind == "file") {
      const std::string shownInReadme = Joined(step.text), inFile = WithLfEnds(ReadFile(file));
      EXPECT_EQ(shownInReadme, inFile) << file;
    } else {
      CheckPart(step, file);
    }
    if (HasFailure()) return;  // the later steps build on this one
  }
}

std::string RecipeName(const ::testing::TestParamInfo<std::string>& recipe) { return recipe.param; }

INSTANTIATE_TEST_SUITE_P(, ReadmeRecipe, ::testing::ValuesIn(RecipeNames()), RecipeName);

TEST(ReadmeRecipes, MarkersAreWellFormed) {
  const Readme& readme = TheReadme();
  EXPECT_TRUE(readme.faults.empty()) << Joined(readme.faults);
  EXPECT_FALSE(readme.recipes.empty()) << "README.md marks no recipe";
}

}  // namespace
