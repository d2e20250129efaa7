// The defined symbols: SymbolList, seeded from the "-d" values and changed by
// DEFINE and UNDEF directives; symbols are whole entries, never substrings.
#ifndef BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
#define BRINDLE_DIRECTIVES_SYMBOL_LIST_H_

#include <string>

// -d: the defined symbols, joined by ListSeparator; then DEFINE and UNDEF.
// Set it only through SeedSymbolList, which keeps the lookup index in step.
extern std::string SymbolList;

// True when some entry of SymbolList equals symbol byte for byte; false for
// the empty symbol, so empty entries never match.
bool IsDefined(const std::string& symbol);

// Appends symbol as a new entry unless it is already defined or empty.
void DefineSymbol(const std::string& symbol);

// Removes every entry equal to symbol; the other entries keep their order.
void UndefineSymbol(const std::string& symbol);

// Sets SymbolList to exactly joined (the "-d" values), duplicates and empty
// entries included.
void SeedSymbolList(const std::string& joined);

// Empties SymbolList, as at the start of a run.
void ResetSymbolList();

#endif  // BRINDLE_DIRECTIVES_SYMBOL_LIST_H_
