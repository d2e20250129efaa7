// The defined symbols: seeded from the "-d" values and changed by DEFINE and
// UNDEF directives; symbols are whole entries, never substrings.
#ifndef BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
#define BRINDLE_DIRECTIVES_SYMBOL_LIST_H_

#include <string>
#include <unordered_map>
#include <vector>

// The entries of SymbolList in order, with how often each occurs beside them
// so that a lookup never scans the list. Change it only through the
// procedures below, which keep the two in step.
struct SymbolTable {
  std::vector<std::string> Entries;            // in order; a bare -d leaves an empty one
  std::unordered_map<std::string, int> Counts; // each non-empty entry: how often it occurs
};

// True when some entry equals symbol byte for byte; false for the empty
// symbol, so empty entries never match.
bool IsDefined(const SymbolTable& symbols, const std::string& symbol);

// Appends symbol as a new entry unless it is already defined or empty.
void DefineSymbol(SymbolTable& symbols, const std::string& symbol);

// Removes every entry equal to symbol; the other entries keep their order.
void UndefineSymbol(SymbolTable& symbols, const std::string& symbol);

// A table holding exactly entries (the "-d" values), duplicates and empty
// entries included; a lone empty entry is the empty list.
SymbolTable SeedSymbolList(const std::vector<std::string>& entries);

#endif  // BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
