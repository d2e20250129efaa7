// The defined symbols: the joined SymbolList, with an index of its entries
// beside it so that a lookup never scans the list.
#include "directives/symbol_list.h"

#include <algorithm>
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

// Removes entry k, which ends at byte end of SymbolList, with one separator:
// the one in front of it, or behind it for the first entry. Only the bytes
// behind the entry move, so undefining a recent symbol is cheap.
void RemoveEntry(std::size_t k, std::size_t end) {
  std::size_t length = EntryLengths[k];
  if (k > 0) {
    SymbolList.erase(end - length - 1, length + 1);
  } else {
    SymbolList.erase(0, std::min(length + 1, SymbolList.size()));
  }
  EntryLengths.erase(EntryLengths.begin() + static_cast<std::ptrdiff_t>(k));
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
  // Entries are searched from the newest, where DEFINE put them.
  int remaining = found->second;
  std::size_t end = SymbolList.size();
  for (std::size_t k = EntryLengths.size(); k-- > 0 && remaining > 0;) {
    std::size_t length = EntryLengths[k];
    std::size_t start = end - length;
    if (length == symbol.size() && SymbolList.compare(start, length, symbol) == 0) {
      RemoveEntry(k, end);
      --remaining;
    }
    if (k > 0) end = start - 1;
  }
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
