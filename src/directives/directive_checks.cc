// The findings of --check on directive lines and symbols.
#include "directives/directive_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "directives/letter_case.h"

namespace {

// A symbol longer than this, or shorter than the next, is compared with
// others only in letter case: short names one character apart (X and Y) are
// as a rule different symbols.
constexpr std::size_t LongestNearSymbol = 64;
constexpr std::size_t ShortestNearSymbol = 3;

const char* const EmptiedStack =
    "the stack of blocks is now empty, and the next directive line of this module stops the "
    "build with \"Corrupted stack.\"";

bool HasLowerCase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Code stands in front of the first ";#" when something other than blanks
// and tabs comes before the line's first ";", and the line is no "*" comment.
bool CodeInFront(std::string_view line) {
  if (!line.empty() && line[0] == '*') return false;
  std::string_view front = line.substr(0, line.find(';'));
  return front.find_first_not_of(" \t") != std::string_view::npos;
}

std::string UnknownWordText(std::string_view word, bool codeInFront) {
  std::string text = "unknown directive word " + QuotedText(word);
  std::size_t tab = word.find('\t');
  if (tab != std::string_view::npos && !DirectiveWordOf(word.substr(0, tab)).empty()) {
    text += " (a tab does not end a directive word: put a blank after " +
            std::string(DirectiveWordOf(word.substr(0, tab))) + ")";
  }
  text += ": the whole line is left out of the output";
  if (codeInFront) text += ", the code in front of \";#\" with it";
  return text;
}

std::string MissingSymbolText(std::string_view directive) {
  if (directive == "IFDEF") return "IFDEF without a symbol: its block is always left out";
  if (directive == "IFNDEF") return "IFNDEF without a symbol: its condition always holds";
  if (directive == "DEFINE") return "DEFINE without a symbol defines nothing";
  return "UNDEF without a symbol undefines nothing";
}

// A symbol as a finding names it: as written, unless it holds a blank, a
// quote or a control byte.
std::string SymbolText(const std::string& symbol) {
  for (char c : symbol) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\x7f') return QuotedText(symbol);
  }
  return symbol;
}

// A DEFINE the build carries out in a kept block, at place: every test of its
// symbol made before any DEFINE, in a kept block, chose its block by a symbol
// not yet defined. The guard idiom (";#IFNDEF X" then ";#DEFINE X" inside
// that block) defines it on purpose.
void NoteDefinedLate(const std::string& symbol, const SymbolNote& note, SourcePlace place,
                     DirectiveChecks& checks) {
  for (const SymbolNote::Test& test : note.TestsWhileUndefined) {
    if (!test.Active) continue;
    bool guard =
        test.Place.Module == place.Module &&
        std::any_of(checks.Blocks.begin(), checks.Blocks.end(),
                    [&](const OpenedBlock& block) { return block.Line == test.Place.Line; });
    if (guard) continue;
    Finding finding;
    finding.Place = test.Place;
    finding.Text = SymbolText(symbol) + " is tested here but defined only later, at ";
    finding.Order = test.Order;
    finding.Mentioned = place;
    finding.TextAfter =
        test.Ifndef ? "; the build keeps this block" : "; the build drops this block";
    checks.Findings.push_back(std::move(finding));
  }
}

// active: the line stands in a kept block.
void NoteSymbolUse(std::string_view directive, const std::string& symbol, SourcePlace place,
                   bool active, DirectiveChecks& checks) {
  SymbolNote& note = checks.Symbols[symbol];
  if (directive == "DEFINE") {
    if (active && !note.Defined) NoteDefinedLate(symbol, note, place, checks);
    note.Defined = true;
    note.TestsWhileUndefined.clear();
    note.TestsWhileUndefined.shrink_to_fit();
    return;
  }
  ++checks.Clock;
  if (note.FirstTest == 0) note.FirstTest = checks.Clock;
  if (!note.Defined)
    note.TestsWhileUndefined.push_back({place, checks.Clock, directive == "IFNDEF", active});
}

// Notes what the known directive does before it is carried out; active: the
// line stands in a kept block.
void CheckDirective(std::string_view directive, const std::string& argument, std::string_view line,
                    SourcePlace place, bool active, DirectiveChecks& checks) {
  if (CodeInFront(line)) {
    AddFinding(checks, place,
               "code in front of \";#" + std::string(directive) +
                   "\" is left out of the output with the directive line");
  }
  bool takesSymbol = directive == "IFDEF" || directive == "IFNDEF" || directive == "DEFINE" ||
                     directive == "UNDEF";
  if (!takesSymbol) return;
  if (argument.empty()) {
    AddFinding(checks, place, MissingSymbolText(directive));
  } else if (checks.Stopped && directive == "DEFINE") {
    checks.DefinedAfterStop.insert(argument);
  } else if (directive != "UNDEF" && checks.DefinedAfterStop.count(argument) == 0) {
    NoteSymbolUse(directive, argument, place, active, checks);
  }
}

// A block's directive as findings name it: "IFDEF PAL".
std::string Opener(std::string_view directive, const std::string& argument) {
  std::string opener(directive);
  if (!argument.empty()) opener += " " + argument;
  return opener;
}

// Keeps the blocks beside the stack after a directive changed it: IFDEF and
// IFNDEF push, ENDIF pops, ELSE keeps its block or, at the outermost level a
// second time, empties the stack.
void FollowStack(const std::string& opener, SourcePlace place, const ConditionStack& stack,
                 DirectiveChecks& checks) {
  while (checks.Blocks.size() > stack.size()) checks.Blocks.pop_back();
  if (stack.size() > checks.Blocks.size()) checks.Blocks.push_back({place.Line, opener});
  if (stack.empty() && checks.EmptiedAt == 0) checks.EmptiedAt = place.Line;
}

// The first stop of a module keeps the symbols as they were, for the modules
// after it.
void NoteStop(const DirectiveState& state, DirectiveChecks& checks) {
  if (checks.Stopped) return;
  checks.Stopped = true;
  checks.SymbolsAtStop = state.SymbolList;
}

// After "Corrupted stack." the module is read on from a fresh stack, on which
// the line that stopped opens its block: its partner lines then find the
// block they belong to, and stop nothing a second time. An ELSE opens a kept
// block for the lines up to its ENDIF; an ENDIF is not carried out again,
// since on a fresh stack it would empty it at once, nor an ASSERT, which the
// build never reached.
void StartAfresh(std::string_view directive, const std::string& argument, std::string_view line,
                 SourcePlace place, DirectiveState& state, DirectiveChecks& checks) {
  RenewConditionStack(state.Stack);
  checks.Blocks.assign(1, OpenedBlock{});
  checks.EmptiedAt = 0;
  if (directive == "ELSE") {
    PushState(state.Stack, Block::Active);
  } else if (directive == "IFDEF" || directive == "IFNDEF" || directive == "DEFINE" ||
             directive == "UNDEF") {
    ExamineLine(line, state);
  } else {
    return;
  }
  FollowStack(Opener(directive, argument), place, state.Stack, checks);
}

// A symbol that differs from symbol only in letter case or by one character.
struct NearSymbol {
  const std::string* symbol = nullptr;
  const SymbolNote* note = nullptr;
  bool caseOnly = false;
};

// The keys a symbol is filed under: its lower-case form and, when the
// one-character rule covers its length, that form with each character left
// out in turn. Two symbols that differ only in letter case or by one
// character (added, left out, replaced, or swapped with its neighbour) share
// a key.
std::vector<std::string> NearKeys(const std::string& lower) {
  std::vector<std::string> keys{lower};
  if (lower.size() > LongestNearSymbol) return keys;
  for (std::size_t k = 0; k < lower.size(); ++k)
    keys.push_back(lower.substr(0, k) + lower.substr(k + 1));
  return keys;
}

// Two symbols of the same length whose one difference is a digit in both are
// numbered variants (DEBUG1 and DEBUG2, CPU68000 and CPU68020), not a typing
// mistake.
bool NumberedVariants(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto differ = std::mismatch(a.begin(), a.end(), b.begin());
  return differ.first != a.end() && std::isdigit(static_cast<unsigned char>(*differ.first)) &&
         std::isdigit(static_cast<unsigned char>(*differ.second));
}

// One character apart, as a typing mistake makes it.
bool OneCharacterApart(const std::string& a, const std::string& b) {
  return std::min(a.size(), b.size()) >= ShortestNearSymbol && NearDistance(a, b) == 1 &&
         !NumberedVariants(a, b);
}

// Whether symbol, never defined, is to be reported against other: always when
// other is defined; when both are only tested, once for the pair, at the
// symbol more likely mistyped (the one with lower-case letters, else the one
// tested later).
bool ReportAgainst(const std::string& symbol, const SymbolNote& note, const std::string& other,
                   const SymbolNote& otherNote) {
  if (otherNote.Defined) return true;
  if (HasLowerCase(symbol) != HasLowerCase(other)) return HasLowerCase(symbol);
  return note.FirstTest > otherNote.FirstTest;
}

// Whether candidate is a better near symbol than best: defined ones before
// those only tested, a difference in letter case before one of a character,
// then in byte order.
bool Better(const NearSymbol& candidate, const NearSymbol& best) {
  if (best.symbol == nullptr) return true;
  if (candidate.note->Defined != best.note->Defined) return candidate.note->Defined;
  if (candidate.caseOnly != best.caseOnly) return candidate.caseOnly;
  return *candidate.symbol < *best.symbol;
}

// A symbol tested while nothing defined it, and the best near symbol so far.
struct Suspect {
  const std::string* symbol;
  const SymbolNote* note;
  std::string lower;
  NearSymbol near;
};

// Finds the best near symbol of every suspect. The few suspects are filed
// under their keys, and every symbol of the run looks its own keys up there,
// so no pair is compared that shares no key.
void FindNearSymbols(const std::unordered_map<std::string, SymbolNote>& symbols,
                     std::vector<Suspect>& suspects) {
  std::unordered_map<std::string, std::vector<Suspect*>> byKey;
  for (Suspect& suspect : suspects)
    for (std::string& key : NearKeys(suspect.lower)) byKey[std::move(key)].push_back(&suspect);
  for (const auto& [other, otherNote] : symbols) {
    std::string otherLower = LowerCase(other);
    for (const std::string& key : NearKeys(otherLower)) {
      auto found = byKey.find(key);
      if (found == byKey.end()) continue;
      for (Suspect* suspect : found->second) {
        if (*suspect->symbol == other) continue;
        bool caseOnly = otherLower == suspect->lower;
        if (!caseOnly && !OneCharacterApart(suspect->lower, otherLower)) continue;
        if (!ReportAgainst(*suspect->symbol, *suspect->note, other, otherNote)) continue;
        NearSymbol candidate{&other, &otherNote, caseOnly};
        if (Better(candidate, suspect->near)) suspect->near = candidate;
      }
    }
  }
}

std::string NearSymbolText(const std::string& symbol, const NearSymbol& near, bool ifndef) {
  std::string text = std::string(ifndef ? "IFNDEF" : "IFDEF") + " tests " + QuotedText(symbol) +
                     ", which nothing in this run defines, while " + QuotedText(*near.symbol);
  if (near.note->FromCommandLine) {
    text += " (defined by -d)";
  } else if (near.note->Defined) {
    text += " (defined by a DEFINE)";
  } else {
    text += " (tested elsewhere)";
  }
  text += near.caseOnly ? " differs only in letter case" : " differs by one character";
  if (HasLowerCase(symbol)) {
    text +=
        "; a symbol with lower-case letters never comes from -d, which upper-cases the "
        "command line";
  }
  return text;
}

}  // namespace

void StartChecks(DirectiveChecks& checks, const std::vector<std::string>& seeds) {
  for (const std::string& seed : seeds) {
    if (seed.empty()) continue;
    SymbolNote& note = checks.Symbols[seed];
    note.FromCommandLine = note.Defined = true;
  }
}

void StartModuleChecks(DirectiveChecks& checks) {
  checks.Blocks.assign(1, OpenedBlock{});
  checks.EmptiedAt = 0;
  checks.Stopped = false;
  checks.DefinedAfterStop.clear();
}

void UndoAfterStop(DirectiveChecks& checks, DirectiveState& state) {
  if (!checks.Stopped) return;
  state.SymbolList = std::move(checks.SymbolsAtStop);
  checks.SymbolsAtStop = {};
}

void AddFinding(DirectiveChecks& checks, SourcePlace place, std::string text, bool error) {
  Finding finding;
  finding.Place = place;
  finding.Error = error;
  finding.Text = std::move(text);
  finding.Order = ++checks.Clock;
  checks.Findings.push_back(std::move(finding));
}

LineVerdict CheckLine(std::string_view line, SourcePlace place, DirectiveState& state,
                      DirectiveChecks& checks) {
  std::string_view word;
  std::string argument;
  if (!ParseDirective(line, word, argument)) return OrdinaryLineVerdict(state.Stack);
  std::string_view directive = DirectiveWordOf(word);
  if (StackEmpty(state.Stack)) {
    AddFinding(checks, place,
               "a directive line after the stack of blocks was emptied at line " +
                   std::to_string(checks.EmptiedAt) +
                   ": the build stops here with \"Corrupted stack.\"",
               true);
    LineVerdict verdict = ExamineLine(line, state);
    NoteStop(state, checks);
    StartAfresh(directive, argument, line, place, state, checks);
    return verdict;
  }
  if (directive.empty()) {
    AddFinding(checks, place, UnknownWordText(word, CodeInFront(line)));
    return ExamineLine(line, state);
  }
  bool active = TopState(state.Stack) == Block::Active;
  CheckDirective(directive, argument, line, place, active, checks);
  bool outermost = checks.Blocks.size() == 1;
  LineVerdict verdict = ExamineLine(line, state);
  if (verdict == LineVerdict::Stop) {
    AddFinding(checks, place,
               "ASSERT reached: the build stops here with " + QuotedText(state.StopReason), true);
    NoteStop(state, checks);
    return verdict;
  }
  FollowStack(Opener(directive, argument), place, state.Stack, checks);
  if (outermost && directive == "ENDIF") {
    AddFinding(checks, place, std::string("ENDIF closes no block: ") + EmptiedStack);
  } else if (outermost && directive == "ELSE") {
    AddFinding(checks, place,
               std::string("ELSE belongs to no block: ") +
                   (StackEmpty(state.Stack)
                        ? EmptiedStack
                        : "the lines after it are left out of the output until an ENDIF"));
  }
  return verdict;
}

// The cut is where small mode makes it, at the first ";" outside double
// quotes; GNU as in MRI mode and others quote strings with single quotes.
void CheckSmallModeCut(std::string_view line, std::string_view written, SourcePlace place,
                       DirectiveChecks& checks) {
  bool inDouble = false, inSingle = false;
  for (char c : line) {
    if (c == '"') {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (c == ';' && !inDouble) {
      if (!inSingle) return;
      AddFinding(checks, place,
                 "small mode cuts this line at a \";\" inside single quotes, so it becomes " +
                     (written.empty() ? std::string("nothing") : QuotedText(written)) +
                     ": only double quotes keep a \";\"");
      return;
    }
  }
}

void EndModuleChecks(DirectiveChecks& checks, SourcePlace lastLine) {
  for (const OpenedBlock& block : checks.Blocks) {
    if (block.Line == 0) continue;
    AddFinding(checks, lastLine,
               QuotedText(block.Opener) + " of line " + std::to_string(block.Line) +
                   " is still open at the end of the module");
  }
}

void FinishChecks(DirectiveChecks& checks) {
  std::vector<Suspect> suspects;
  for (const auto& [symbol, note] : checks.Symbols) {
    if (!note.Defined && !note.TestsWhileUndefined.empty())
      suspects.push_back({&symbol, &note, LowerCase(symbol), {}});
  }
  if (!suspects.empty()) FindNearSymbols(checks.Symbols, suspects);
  for (const Suspect& suspect : suspects) {
    if (suspect.near.symbol == nullptr) continue;
    for (const SymbolNote::Test& test : suspect.note->TestsWhileUndefined) {
      Finding finding;
      finding.Place = test.Place;
      finding.Text = NearSymbolText(*suspect.symbol, suspect.near, test.Ifndef);
      finding.Order = test.Order;
      checks.Findings.push_back(std::move(finding));
    }
  }
  std::stable_sort(checks.Findings.begin(), checks.Findings.end(),
                   [](const Finding& a, const Finding& b) { return a.Order < b.Order; });
}

int NearDistance(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1) return 2;
  std::size_t k = 0;
  while (k < b.size() && a[k] == b[k]) ++k;
  if (a.size() != b.size()) return a.substr(k + 1) == b.substr(k) ? 1 : 2;
  if (k == a.size()) return 0;
  if (a.substr(k + 1) == b.substr(k + 1)) return 1;  // one replaced
  bool swapped = k + 1 < a.size() && a[k] == b[k + 1] && a[k + 1] == b[k] &&
                 a.substr(k + 2) == b.substr(k + 2);
  return swapped ? 1 : 2;
}

bool FoundAnError(const DirectiveChecks& checks) {
  for (const Finding& finding : checks.Findings) {
    if (finding.Error) return true;
  }
  return false;
}

std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\t') {
      quoted += "\\t";
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}
