// --check: what a run's directive lines do that their writer most likely did
// not mean, found while the run goes on exactly as a build would.
#ifndef BRINDLE_DIRECTIVES_DIRECTIVE_CHECKS_H_
#define BRINDLE_DIRECTIVES_DIRECTIVE_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "directives/condition_stack.h"
#include "directives/line_verdict.h"

// A line of a module of the run: the module by its place in the order of
// modules (from 0), the line from 1.
struct SourcePlace {
  std::size_t Module = 0;
  std::uint64_t Line = 0;
};

// One thing found, at a place; an error is what stops the build there.
struct Finding {
  SourcePlace Place;
  bool Error = false;
  std::string Text;
  std::uint64_t Order = 0;  // reading order, kept by ordering findings at the end
  // Another place the finding names, shown as "FILE:LINE" between Text and
  // TextAfter; only when TextAfter is not empty.
  SourcePlace Mentioned;
  std::string TextAfter;
};

// A block on the condition stack and the directive that opened it; the base
// state of a module is no block (Line 0).
struct OpenedBlock {
  std::uint64_t Line = 0;
  std::string Opener;  // "IFDEF PAL"
};

// What is known of one symbol of the run.
struct SymbolNote {
  bool FromCommandLine = false;  // a -d value
  bool Defined = false;          // a -d value, or the argument of some DEFINE
  std::uint64_t FirstTest = 0;   // the Order of the first IFDEF or IFNDEF of it; 0: none
  struct Test {
    SourcePlace Place;
    std::uint64_t Order;
    bool Ifndef;
    bool Active;  // the block around the test is kept, so the test decides its own block
  };
  std::vector<Test> TestsWhileUndefined;  // dropped once the symbol is defined
};

// The findings of a run so far, and what they are judged by.
struct DirectiveChecks {
  std::vector<Finding> Findings;
  std::uint64_t Clock = 0;          // the Order of the latest finding or test
  std::vector<OpenedBlock> Blocks;  // beside the module's stack, bottom first
  std::uint64_t EmptiedAt = 0;      // the line whose ELSE or ENDIF emptied the stack
  std::unordered_map<std::string, SymbolNote> Symbols;
  // After a stop the rest of the module is still read; a build never reaches
  // it, so its DEFINE and UNDEF lines are undone at the module's end, and the
  // symbols it defines count as defined nowhere else.
  bool Stopped = false;                              // the module at hand has met a stop
  SymbolSet SymbolsAtStop;                           // the symbols as the first stop found them
  std::unordered_set<std::string> DefinedAfterStop;  // by DEFINE lines after it
};

// Starts the checks of a run whose symbols are seeded with the -d values.
void StartChecks(DirectiveChecks& checks, const std::vector<std::string>& seeds);

// Starts the checks of a module, alongside its fresh condition stack.
void StartModuleChecks(DirectiveChecks& checks);

// Records a finding at place, in reading order.
void AddFinding(DirectiveChecks& checks, SourcePlace place, std::string text, bool error = false);

// The verdict ExamineLine gives line, with what the line does noted as
// findings: unknown words, code in front of a directive, missing symbols,
// ELSE and ENDIF at the outermost level, a symbol tested before a later
// DEFINE, and a Stop as an error. After a "Corrupted stack." the stack
// starts afresh, with the block of the line that stopped on it, so that the
// rest of the module can still be read; after an ASSERT it stays as it is.
LineVerdict CheckLine(std::string_view line, SourcePlace place, DirectiveState& state,
                      DirectiveChecks& checks);

// Small mode (-s) honours only double quotes: a kept line that it cuts at a
// ";" inside single quotes is noted, with written, what the line becomes.
void CheckSmallModeCut(std::string_view line, std::string_view written, SourcePlace place,
                       DirectiveChecks& checks);

// At the end of a module, whose last line is given: the blocks still open.
void EndModuleChecks(DirectiveChecks& checks, SourcePlace lastLine);

// At the end of a module that met a stop: the symbols as the stop found them,
// as the next module of a build would have had them.
void UndoAfterStop(DirectiveChecks& checks, DirectiveState& state);

// At the end of the run: the symbols tested that nothing defines but that
// differ from another symbol of the run only in letter case or by one
// character; then every finding in reading order.
void FinishChecks(DirectiveChecks& checks);

// True when some finding is an error: a build would stop there.
bool FoundAnError(const DirectiveChecks& checks);

// The distance between two texts counting one insertion, deletion,
// replacement or swap of two neighbours as one step; only 0, 1 and "more"
// (2) are told apart.
int NearDistance(std::string_view a, std::string_view b);

// Text from a source line shown in a finding: between double quotes, with a
// TAB, a quote, a backslash and other control bytes written out as in C.
std::string QuotedText(std::string_view text);

#endif  // BRINDLE_DIRECTIVES_DIRECTIVE_CHECKS_H_
