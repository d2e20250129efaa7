// The defined symbols: the entries in order and a count of each beside them.
#include "directives/symbol_list.h"

#include <cstddef>

namespace {

void AddEntry(SymbolTable& symbols, const std::string& entry) {
  symbols.Entries.push_back(entry);
  if (!entry.empty()) ++symbols.Counts[entry];
}

// A lone empty entry joins to the empty text, which is the empty list.
void ForgetLoneEmptyEntry(SymbolTable& symbols) {
  if (symbols.Entries.size() == 1 && symbols.Entries[0].empty()) symbols.Entries.clear();
}

}  // namespace

bool IsDefined(const SymbolTable& symbols, const std::string& symbol) {
  return !symbol.empty() && symbols.Counts.count(symbol) != 0;
}

void DefineSymbol(SymbolTable& symbols, const std::string& symbol) {
  if (symbol.empty() || IsDefined(symbols, symbol)) return;
  AddEntry(symbols, symbol);
}

void UndefineSymbol(SymbolTable& symbols, const std::string& symbol) {
  auto found = symbols.Counts.find(symbol);
  if (symbol.empty() || found == symbols.Counts.end()) return;
  // Entries are searched from the newest, where DEFINE put them, so only
  // the few entries behind a recent symbol move.
  int remaining = found->second;
  std::vector<std::string>& entries = symbols.Entries;
  for (std::size_t k = entries.size(); k-- > 0 && remaining > 0;) {
    if (entries[k] != symbol) continue;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(k));
    --remaining;
  }
  symbols.Counts.erase(found);
  ForgetLoneEmptyEntry(symbols);
}

SymbolTable SeedSymbolList(const std::vector<std::string>& entries) {
  SymbolTable symbols;
  for (const std::string& entry : entries) AddEntry(symbols, entry);
  ForgetLoneEmptyEntry(symbols);
  return symbols;
}
