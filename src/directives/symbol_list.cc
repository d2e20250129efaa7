// The defined symbols, as a set.
#include "directives/symbol_list.h"

bool IsDefined(const SymbolSet& symbols, const std::string& symbol) {
  return symbols.count(symbol) != 0;
}

void DefineSymbol(SymbolSet& symbols, const std::string& symbol) {
  // The check keeps the empty symbol out of the set, so IsDefined needs no test of its own to
  // answer false for it.
  if (!symbol.empty()) symbols.insert(symbol);
}

void UndefineSymbol(SymbolSet& symbols, const std::string& symbol) { symbols.erase(symbol); }

SymbolSet SeedSymbolList(const std::vector<std::string>& entries) {
  SymbolSet symbols;
  // DefineSymbol skips empty entries.
  for (const std::string& entry : entries) DefineSymbol(symbols, entry);
  return symbols;
}
