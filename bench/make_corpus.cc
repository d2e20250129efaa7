// The benchmark corpus: seeded 68000 assembly modules with conditional
// directives, their list file, and the symbol arguments for Brindle and unifdef.
// The line ends and names can take the shapes of sources kept on Linux.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Program-wide values, each set by one option.
std::string CorpusDirectory;             // the one bare argument: where the files go
std::uint64_t TotalSize = 256ull << 20;  // --size N[K|M|G]: all modules, counted with CR LF
int ModuleCount = 200;                   // --modules N
std::uint64_t Seed = 1;                  // --seed N: the same seed gives the same bytes
int PoolSize = 50;                       // --symbols N: symbols tested by IFDEF and IFNDEF
bool LowerCaseNames = false;             // --lower: m0001.s on disk instead of M0001.S
bool LongNames = false;                  // --long: SOUND_PLAYER_INIT.S, beyond 8.3
bool CppDirectives = false;              // --cpp: #ifdef and friends, for unifdef

// How the modules end their lines; the list file takes LF unless every module
// has CR LF.
enum class LineEnds { CrLf, Lf, Mixed };
LineEnds LineEndStyle = LineEnds::CrLf;  // --line-ends crlf|lf|mixed

// In a mixed corpus, modules with CR LF per hundred; the rest have LF alone,
// about the share of one public 68000 source tree kept on Linux.
constexpr int CrLfPerHundred = 10;

// Directive steps per thousand lines, outside any block and inside one: long
// unconditional stretches and shorter conditional ones, about 3% in all.
constexpr int OutsidePerMille = 14;
constexpr int InsidePerMille = 50;
constexpr std::size_t MaxDepth = 4;

const char* const UsageText =
    "Usage: make_corpus [--size N[K|M|G]] [--modules N] [--seed N] [--symbols N]\n"
    "                   [--lower] [--long] [--cpp] [--line-ends crlf|lf|mixed]\n"
    "                   DIRECTORY\n";

// --- Random numbers: splitmix64, so that every machine makes the same corpus -------------

struct Random {
  std::uint64_t state = 0;
};

std::uint64_t NextRandom(Random& random) {
  std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A number from 0 to count - 1.
int Below(Random& random, int count) {
  return static_cast<int>(NextRandom(random) % static_cast<std::uint64_t>(count));
}

template <std::size_t N>
const char* PickFrom(Random& random, const char* const (&table)[N]) {
  return table[Below(random, static_cast<int>(N))];
}

// --- Ordinary lines -------------------------------------------------------------------------

const char* const Instructions[] = {
    "move.l\t%D,%D",
    "move.w\t%M,%D",
    "move.l\t%I,%D",
    "move.w\t%D,%M",
    "moveq\t#%Q,%D",
    "lea\t%G,%A",
    "lea\t%M,%A",
    "add.w\t%D,%D",
    "addq.w\t#%Q,%D",
    "subq.l\t#%Q,%A",
    "sub.l\t%I,%D",
    "cmp.w\t%I,%D",
    "cmpi.w\t%I,%M",
    "tst.w\t%M",
    "tst.l\t%D",
    "beq.s\t%L",
    "bne.s\t%L",
    "bmi.s\t%L",
    "bra.w\t%L",
    "bsr.w\t%G",
    "jsr\t%G",
    "dbf\t%D,%L",
    "clr.l\t%D",
    "clr.w\t%M",
    "lsl.w\t#%Q,%D",
    "lsr.l\t#%Q,%D",
    "and.w\t%I,%D",
    "or.l\t%D,%M",
    "btst\t#%Q,%M",
    "bset\t#%Q,%D",
    "swap\t%D",
    "ext.l\t%D",
    "mulu\t%I,%D",
    "exg\t%D,%A",
    "rts",
    "movem.l\td0-d7/a0-a6,-(sp)",
    "movem.l\t(sp)+,d0-d7/a0-a6",
    "move.w\t%I,$dff096",
};

const char* const LabelWords[] = {
    "init",   "wait",  "blit",  "copper", "sprite", "sound",   "music",  "vblank", "joy",
    "scroll", "draw",  "clear", "copy",   "fade",   "palette", "unpack", "hit",    "player",
    "enemy",  "score", "level", "tile",   "font",   "text",    "frame",  "timer",  "random",
};

const char* const LocalLabels[] = {".loop", ".next", ".skip", ".done", ".wait", ".again"};

const char* const Remarks[] = {
    "set up the counter",
    "wait for the blitter",
    "next line",
    "clear the screen",
    "keep the old value",
    "50 Hz on PAL machines",
    "restore the registers",
    "bump the pointer",
    "left mouse button?",
    "all DMA off",
    "beam position",
    "one word per pixel row",
    "carry means overflow",
    "hi-score table",
    "round up to a long word",
    "a0 = source, a1 = dest",
    "d7 counts down",
    "only while the music plays",
    "fire pressed?",
    "wrap around; see above",
    "table of 16 entries",
};

const char* const Texts[] = {
    "text;with semicolon", "PRESS FIRE;TO START", "HI-SCORE;000000", "LEVEL 1;THE CAVES",
    "GAME OVER",           "PAUSED;PRESS P",      "LOADING...",      "Brindle demo; two builds",
};

// A register, number or name in place of %D, %A, %I, %Q, %M, %G or %L.
std::string Operand(Random& random, char kind) {
  char buffer[32];
  switch (kind) {
    case 'D':
      return "d" + std::to_string(Below(random, 8));
    case 'A':
      return "a" + std::to_string(Below(random, 7));
    case 'Q':
      return std::to_string(1 + Below(random, 8));
    case 'I':
      std::snprintf(buffer, sizeof buffer, "#$%04x", Below(random, 0x10000));
      return buffer;
    case 'M': {
      int reg = Below(random, 7);
      switch (Below(random, 5)) {
        case 0:
          std::snprintf(buffer, sizeof buffer, "(a%d)", reg);
          break;
        case 1:
          std::snprintf(buffer, sizeof buffer, "%d(a%d)", 2 * Below(random, 64), reg);
          break;
        case 2:
          std::snprintf(buffer, sizeof buffer, "(a%d)+", reg);
          break;
        case 3:
          std::snprintf(buffer, sizeof buffer, "-(a%d)", reg);
          break;
        default:
          std::snprintf(buffer, sizeof buffer, "$dff%03x", 2 * Below(random, 0x100));
          break;
      }
      return buffer;
    }
    case 'G':
      return std::string(PickFrom(random, LabelWords)) + "_" + PickFrom(random, LabelWords);
    default:
      return PickFrom(random, LocalLabels);
  }
}

// An instruction template with its operands filled in.
std::string Instruction(Random& random) {
  std::string text = "\t";
  for (const char* at = PickFrom(random, Instructions); *at != '\0'; ++at) {
    if (*at == '%') {
      text += Operand(random, *++at);
    } else {
      text += *at;
    }
  }
  return text;
}

std::string CommentedInstruction(Random& random) {
  std::string text = Instruction(random);
  text += text.size() < 16 ? "\t\t; " : "\t; ";
  return text + PickFrom(random, Remarks);
}

std::string Label(Random& random) {
  if (Below(random, 3) == 0) return std::string(PickFrom(random, LocalLabels)) + ":";
  std::string label = Operand(random, 'G') + ":";
  return Below(random, 2) == 0 ? label : label + Instruction(random);
}

std::string CommentLine(Random& random) {
  switch (Below(random, 5)) {
    case 0:
      return ";";
    case 1:
      return "; ---- " + std::string(PickFrom(random, Remarks)) + " ----";
    case 2:
      return ";" + std::string(60, '-');
    case 3:
      return "* " + std::string(PickFrom(random, Remarks));
    default:
      return "; " + std::string(PickFrom(random, Remarks));
  }
}

std::string BlankLine(Random&) { return ""; }

// A ";" inside quotes, which is no comment.
std::string QuotedSemicolon(Random& random) {
  std::string text = "\tdc.b\t\"" + std::string(PickFrom(random, Texts)) + "\",0";
  return Below(random, 2) == 0 ? text : text + "\t; " + PickFrom(random, Remarks);
}

std::string DataLine(Random& random) {
  char word[8];
  std::string text;
  switch (Below(random, 3)) {
    case 0:
      text = "\tdc.w\t";
      for (int k = 0, count = 4 + Below(random, 5); k < count; ++k) {
        std::snprintf(word, sizeof word, "$%04x", Below(random, 0x10000));
        text += (k > 0 ? "," : "") + std::string(word);
      }
      return text;
    case 1:
      text = "\tdc.b\t";
      for (int k = 0, count = 6 + Below(random, 11); k < count; ++k) {
        text += (k > 0 ? "," : "") + std::to_string(Below(random, 256));
      }
      return text;
    default:
      return "\tdc.l\t" + Operand(random, 'G') + "," + Operand(random, 'G');
  }
}

std::string OtherLine(Random& random) {
  switch (Below(random, 4)) {
    case 0:
      return "\teven";
    case 1:
      return "\tds.b\t" + std::to_string(4 * (1 + Below(random, 64)));
    case 2:
      return "\tsection\tcode,code";
    default:
      return Operand(random, 'G') + "\tequ\t" + Operand(random, 'I').substr(1);
  }
}

// The mix of ordinary lines, by weight.
struct LineKind {
  int weight;
  std::string (*make)(Random&);
};
const LineKind LineKinds[] = {
    {32, Instruction},           // tab-indented, no comment
    {30, CommentedInstruction},  // tab-indented, "; remark" behind it
    {7, Label},                  // global (sometimes with an instruction) or local
    {10, CommentLine},           // full-line comment
    {8, BlankLine},              // never written by Brindle
    {3, QuotedSemicolon},        // dc.b "text;with semicolon",0
    {7, DataLine},               // dc.w, dc.b and dc.l tables
    {3, OtherLine},              // even, ds.b, section, equ
};

std::string OrdinaryLine(Random& random) {
  int total = 0;
  for (const LineKind& kind : LineKinds) total += kind.weight;
  int pick = Below(random, total);
  for (const LineKind& kind : LineKinds) {
    if (pick < kind.weight) return kind.make(random);
    pick -= kind.weight;
  }
  return "";
}

// --- Names ---------------------------------------------------------------------------------

std::string Padded(int number, std::size_t width) {
  std::string digits = std::to_string(number);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::size_t ModuleDigits() { return std::max<std::size_t>(4, std::to_string(ModuleCount).size()); }

// Two to four words joined by "_", as sound_player_init, no word twice in a
// row, with words added until the name is new and has nine characters or
// more (beyond 8.3).
std::string LongName(Random& random, std::set<std::string>& taken) {
  int words = 2 + Below(random, 3);
  std::string name, last;
  for (int added = 0; added < words || name.size() < 9 || taken.count(name) != 0;) {
    std::string word = PickFrom(random, LabelWords);
    if (word == last) continue;
    name += (name.empty() ? "" : "_") + word;
    last = word;
    ++added;
  }
  taken.insert(name);
  return name;
}

// The name of every module in list order, as on disk: M0001.S or
// SOUND_PLAYER_INIT.S, or in lower case.
std::vector<std::string> ModuleNames() {
  Random random;
  random.state = Seed ^ 0x4E414D45ull;
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (int index = 1; index <= ModuleCount; ++index) {
    std::string name = LongNames ? LongName(random, taken) : "m" + Padded(index, ModuleDigits());
    name += ".s";
    if (!LowerCaseNames) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    names.push_back(name);
  }
  return names;
}

// Whether each module ends its lines with CR LF (true) or LF alone.
std::vector<bool> ModuleCrLf() {
  Random random;
  random.state = Seed ^ 0x43524C46ull;
  std::vector<bool> crLf;
  for (int k = 0; k < ModuleCount; ++k) {
    crLf.push_back(LineEndStyle == LineEnds::CrLf ||
                   (LineEndStyle == LineEnds::Mixed && Below(random, 100) < CrLfPerHundred));
  }
  return crLf;
}

// Pool symbols have one width, so none is part of another: Brindle's IsDefined
// finds a symbol anywhere inside a longer one.
std::string PoolSymbol(int index) {
  return "OPT" + Padded(index, std::max<std::size_t>(3, std::to_string(PoolSize - 1).size()));
}

// --- Modules -------------------------------------------------------------------------------

// One module while it is made. Lines are counted with CR LF and directive
// lines in Brindle's spelling whatever is written, so every variant of a
// module holds the same lines.
struct Module {
  int index = 0;
  const char* lineEnd = "\r\n";  // or "\n"
  Random random;
  std::vector<bool> openBlocks;           // innermost last: true once its ELSE is written
  std::vector<std::string> localSymbols;  // DEFINEd here and not yet UNDEFed
  int localsMade = 0;
  std::string text;
  std::uint64_t size = 0;  // bytes in Brindle's spelling, with CR LF
};

void AddLine(Module& module, const std::string& line) {
  module.text += line;
  module.text += module.lineEnd;
  module.size += line.size() + 2;
}

// Writes ";#WORD argument", or for unifdef "#word argument"; unifdef does not
// follow #define inside a file, so DEFINE and UNDEF are left out there.
void AddDirective(Module& module, const std::string& word, const std::string& argument) {
  std::string line = ";#" + word + (argument.empty() ? "" : " " + argument);
  if (!CppDirectives) {
    AddLine(module, line);
    return;
  }
  module.size += line.size() + 2;
  if (word == "DEFINE" || word == "UNDEF") return;
  std::string cppWord = word;
  for (char& c : cppWord) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  module.text += "#" + cppWord + (argument.empty() ? "" : " " + argument) + module.lineEnd;
}

void OpenBlock(Module& module) {
  const char* word = Below(module.random, 5) < 3 ? "IFDEF" : "IFNDEF";
  AddDirective(module, word, PoolSymbol(Below(module.random, PoolSize)));
  module.openBlocks.push_back(false);
}

void CloseBlock(Module& module) {
  AddDirective(module, "ENDIF", "");
  module.openBlocks.pop_back();
}

// Module-local symbols (L0001_0003) are defined and undefined but never
// tested, so the kept lines are the same with and without them.
void DefineOrUndefine(Module& module) {
  if (module.localSymbols.empty() || Below(module.random, 2) == 0) {
    std::string symbol =
        "L" + Padded(module.index, ModuleDigits()) + "_" + Padded(module.localsMade++, 4);
    AddDirective(module, "DEFINE", symbol);
    module.localSymbols.push_back(symbol);
    return;
  }
  std::size_t pick =
      static_cast<std::size_t>(Below(module.random, static_cast<int>(module.localSymbols.size())));
  AddDirective(module, "UNDEF", module.localSymbols[pick]);
  module.localSymbols.erase(module.localSymbols.begin() + static_cast<std::ptrdiff_t>(pick));
}

// One directive where the nesting allows it: blocks open, switch and close.
void DirectiveStep(Module& module) {
  int pick = Below(module.random, 100);
  if (pick < 10) {
    DefineOrUndefine(module);
  } else if (module.openBlocks.empty() || (pick < 35 && module.openBlocks.size() < MaxDepth)) {
    OpenBlock(module);
  } else if (pick < 55 && !module.openBlocks.back()) {
    AddDirective(module, "ELSE", "");
    module.openBlocks.back() = true;
  } else {
    CloseBlock(module);
  }
}

std::string MakeModule(int index, std::uint64_t targetSize, bool crLf) {
  Module module;
  module.index = index;
  module.lineEnd = crLf ? "\r\n" : "\n";
  module.random.state = Seed * 1000003u + static_cast<std::uint64_t>(index);
  AddLine(module, "; module " + Padded(index, ModuleDigits()) + " of the benchmark corpus");
  while (module.size < targetSize) {
    int perMille = module.openBlocks.empty() ? OutsidePerMille : InsidePerMille;
    if (Below(module.random, 1000) < perMille) {
      DirectiveStep(module);
    } else {
      AddLine(module, OrdinaryLine(module.random));
    }
  }
  while (!module.openBlocks.empty()) CloseBlock(module);
  while (!module.localSymbols.empty()) {
    AddDirective(module, "UNDEF", module.localSymbols.back());
    module.localSymbols.pop_back();
  }
  return module.text;
}

// --- Files ---------------------------------------------------------------------------------

bool WriteFile(const std::string& name, const std::string& text) {
  std::string path = CorpusDirectory + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_corpus: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Module sizes vary from half to one and a half times the average.
std::vector<std::uint64_t> ModuleSizes() {
  Random random;
  random.state = Seed;
  std::vector<std::uint64_t> weights;
  std::uint64_t sum = 0;
  for (int k = 0; k < ModuleCount; ++k) {
    weights.push_back(50 + static_cast<std::uint64_t>(Below(random, 100)));
    sum += weights.back();
  }
  for (std::uint64_t& weight : weights) weight = TotalSize * weight / sum;
  return weights;
}

// SYMS.TXT: -d for a seeded half of the pool; CPPSYMS.TXT: -D for that half
// and -U for the rest, which is the same build for unifdef.
bool WriteSymbolFiles() {
  Random random;
  random.state = Seed ^ 0x5EED5EED5EEDull;
  std::vector<int> order;
  for (int k = 0; k < PoolSize; ++k) order.push_back(k);
  for (int k = PoolSize - 1; k > 0; --k) std::swap(order[k], order[Below(random, k + 1)]);
  std::vector<bool> defined(PoolSize, false);
  for (int k = 0; k < PoolSize / 2; ++k) defined[order[k]] = true;
  std::string brindle, unifdef;
  for (int k = 0; k < PoolSize; ++k) {
    if (defined[k]) brindle += "-d" + PoolSymbol(k) + "\n";
    unifdef += (defined[k] ? "-D" : "-U") + PoolSymbol(k) + "\n";
  }
  return WriteFile("SYMS.TXT", brindle) && WriteFile("CPPSYMS.TXT", unifdef);
}

bool WriteCorpus() {
  std::error_code error;
  std::filesystem::create_directories(CorpusDirectory, error);
  if (error) {
    std::fprintf(stderr, "make_corpus: cannot create %s: %s\n", CorpusDirectory.c_str(),
                 error.message().c_str());
    return false;
  }
  std::vector<std::uint64_t> sizes = ModuleSizes();
  std::vector<std::string> names = ModuleNames();
  std::vector<bool> crLf = ModuleCrLf();
  const char* listLineEnd = LineEndStyle == LineEnds::CrLf ? "\r\n" : "\n";
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!WriteFile(names[k], MakeModule(static_cast<int>(k) + 1, sizes[k], crLf[k]))) return false;
    list += names[k] + listLineEnd;
  }
  return WriteFile("ALL.LST", list) && WriteSymbolFiles();
}

// --- Command line --------------------------------------------------------------------------

// A count with an optional K, M or G (binary units); false when it is not one.
bool ParseSize(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  unsigned long long number = std::strtoull(text, &end, 10);
  if (end == text) return false;
  int shift = 0;
  if (*end == 'K' || *end == 'k') shift = 10;
  if (*end == 'M' || *end == 'm') shift = 20;
  if (*end == 'G' || *end == 'g') shift = 30;
  if (shift != 0) ++end;
  value = static_cast<std::uint64_t>(number) << shift;
  return *end == '\0';
}

bool ParseCount(const char* text, int& value) {
  std::uint64_t number = 0;
  if (!ParseSize(text, number) || number < 1 || number > 9999999) return false;
  value = static_cast<int>(number);
  return true;
}

bool ParseLineEnds(const std::string& text, LineEnds& value) {
  if (text == "crlf") {
    value = LineEnds::CrLf;
  } else if (text == "lf") {
    value = LineEnds::Lf;
  } else if (text == "mixed") {
    value = LineEnds::Mixed;
  } else {
    return false;
  }
  return true;
}

bool ParseArguments(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    std::string option = argv[k];
    bool hasValue = k + 1 < argc;
    bool ok = true;
    if (option == "--size" && hasValue) {
      ok = ParseSize(argv[++k], TotalSize);
    } else if (option == "--modules" && hasValue) {
      ok = ParseCount(argv[++k], ModuleCount);
    } else if (option == "--seed" && hasValue) {
      ok = ParseSize(argv[++k], Seed);
    } else if (option == "--symbols" && hasValue) {
      ok = ParseCount(argv[++k], PoolSize) && PoolSize >= 2;
    } else if (option == "--lower") {
      LowerCaseNames = true;
    } else if (option == "--long") {
      LongNames = true;
    } else if (option == "--cpp") {
      CppDirectives = true;
    } else if (option == "--line-ends" && hasValue) {
      ok = ParseLineEnds(argv[++k], LineEndStyle);
    } else if (option[0] != '-' && CorpusDirectory.empty()) {
      CorpusDirectory = option;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return !CorpusDirectory.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArguments(argc, argv)) {
    std::fputs(UsageText, stderr);
    return 2;
  }
  return WriteCorpus() ? 0 : 1;
}
