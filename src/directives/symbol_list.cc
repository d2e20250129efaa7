// The defined symbols: the joined SymbolList, with an index of its entries
// beside it so that a lookup never scans the list.
#include "directives/symbol_list.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdline/command_line.h"

std::string SymbolList;

namespace {

// How often each non-empty entry occurs in SymbolList; IsDefined asks only this.
std::unordered_map<std::string, int> EntryCounts;

// The length of each entry of SymbolList, in order. A symbol from a directive
// may hold ListSeparator, so the list cannot be split again to find entries.
// Empty exactly when SymbolList is empty.
std::vector<std::size_t> EntryLengths;

void AddEntry(const std::string& entry) {
  EntryLengths.push_back(entry.size());
  if (!entry.empty()) ++EntryCounts[entry];
}

// A lone empty entry joins to the empty text, which is the empty list.
void ForgetEntriesOfEmptyList() {
  if (SymbolList.empty()) EntryLengths.clear();
}

// The common DEFINE ... UNDEF of one symbol: its only entry is the last one.
bool IsOnlyLastEntry(const std::string& symbol, int count) {
  return count == 1 && EntryLengths.back() == symbol.size() &&
         SymbolList.compare(SymbolList.size() - symbol.size(), symbol.size(), symbol) == 0;
}

void RemoveLastEntry() {
  std::size_t length = EntryLengths.back();
  EntryLengths.pop_back();
  SymbolList.resize(SymbolList.size() - length - (EntryLengths.empty() ? 0 : 1));
}

// Rebuilds SymbolList without the entries equal to symbol.
void RemoveEqualEntries(const std::string& symbol) {
  std::string keptList;
  std::vector<std::size_t> keptLengths;
  std::size_t start = 0;
  for (std::size_t length : EntryLengths) {
    if (SymbolList.compare(start, length, symbol) != 0) {
      if (!keptLengths.empty()) keptList += ListSeparator;
      keptList.append(SymbolList, start, length);
      keptLengths.push_back(length);
    }
    start += length + 1;
  }
  SymbolList.swap(keptList);
  EntryLengths.swap(keptLengths);
}

}  // namespace

bool IsDefined(const std::string& symbol) {
  return !symbol.empty() && EntryCounts.count(symbol) != 0;
}

void DefineSymbol(const std::string& symbol) {
  if (symbol.empty() || IsDefined(symbol)) return;
  if (!SymbolList.empty()) SymbolList += ListSeparator;
  SymbolList += symbol;
  AddEntry(symbol);
}

void UndefineSymbol(const std::string& symbol) {
  auto found = EntryCounts.find(symbol);
  if (symbol.empty() || found == EntryCounts.end()) return;
  if (IsOnlyLastEntry(symbol, found->second))
    RemoveLastEntry();
  else
    RemoveEqualEntries(symbol);
  EntryCounts.erase(found);
  ForgetEntriesOfEmptyList();
}

void SeedSymbolList(const std::string& joined) {
  ResetSymbolList();
  SymbolList = joined;
  if (joined.empty()) return;
  std::size_t start = 0;
  std::size_t end;
  while ((end = joined.find(ListSeparator, start)) != std::string::npos) {
    AddEntry(joined.substr(start, end - start));
    start = end + 1;
  }
  AddEntry(joined.substr(start));
}

void ResetSymbolList() {
  SymbolList.clear();
  EntryCounts.clear();
  EntryLengths.clear();
}
