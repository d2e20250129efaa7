// The defined symbols: seeded from the "-d" values and changed by DEFINE and
// UNDEF directives; symbols are whole entries, never substrings.
#ifndef BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
#define BRINDLE_DIRECTIVES_SYMBOL_LIST_H_

#include <string>
#include <unordered_set>
#include <vector>

// The defined symbols, each once. All a run asks of them is whether one is
// defined, so they keep no order; the empty symbol is never among them.
using SymbolSet = std::unordered_set<std::string>;

// True when symbol equals a defined symbol byte for byte; false for the
// empty symbol.
bool IsDefined(const SymbolSet& symbols, const std::string& symbol);

// Defines symbol, unless it is empty.
void DefineSymbol(SymbolSet& symbols, const std::string& symbol);

// Undefines symbol.
void UndefineSymbol(SymbolSet& symbols, const std::string& symbol);

// The symbols the entries (the "-d" values) define: every non-empty one.
SymbolSet SeedSymbolList(const std::vector<std::string>& entries);

#endif  // BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
