// Line references in assembler messages.
#include "driver/message_map.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What may stand right before a file name in a message: nothing, white
// space, or an opening quote or bracket.
bool EndsFileName(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '`' ||
         c == '(' || c == '[' || c == '<' || c == ',';
}

// The number made of text's digits from at on; 0 when it is too large for a
// line number. end is where the digits stop.
std::uint64_t NumberAt(std::string_view text, std::size_t at, std::size_t& end) {
  const std::uint64_t largest = ~std::uint64_t{0};
  std::uint64_t number = 0;
  bool tooLarge = false;
  end = at;
  for (; end < text.size() && IsDigit(text[end]); ++end) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[end] - '0');
    if (number > (largest - digit) / 10) tooLarge = true;
    number = number * 10 + digit;
  }
  return tooLarge ? 0 : number;
}

// The scan of a text for references, one byte after the other, so that no
// part of the text is looked at more than a few times, whatever it holds.
struct Scan {
  std::string_view text;
  std::size_t wordStart = 0;     // where a file name ending at the current byte would begin
  std::size_t referenceEnd = 0;  // where the last reference found ends
  std::size_t searchedFrom = 0;  // a search for the quote that ends a name began here
  std::size_t searchEnd = 0;     // and found it, or the end of the line, here
};

// FILE:N: with the ":" before N at colon; false when there is none there.
bool GnuReferenceAt(const Scan& scan, std::size_t colon, LineReference& reference) {
  std::string_view text = scan.text;
  std::size_t end = 0;
  std::uint64_t line = NumberAt(text, colon + 1, end);
  if (end == colon + 1 || end >= text.size() || text[end] != ':') return false;
  std::size_t start = scan.wordStart;
  if (start >= colon || start < scan.referenceEnd) return false;
  reference = {start, end + 1 - start, std::string(text.substr(start, colon - start)), line, false};
  return true;
}

// line N of "FILE" beginning at at (which holds "line "); false when the rest
// does not follow.
bool LineOfReferenceAt(Scan& scan, std::size_t at, LineReference& reference) {
  std::string_view text = scan.text;
  if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
    return false;
  std::size_t digits = at + 5;
  std::size_t end = 0;
  std::uint64_t line = NumberAt(text, digits, end);
  constexpr std::string_view Of = " of \"";
  if (end == digits || text.substr(end, Of.size()) != Of) return false;
  std::size_t name = end + Of.size();
  if (name < scan.searchedFrom || name > scan.searchEnd) {
    scan.searchedFrom = name;
    scan.searchEnd = std::min(text.find_first_of("\"\n", name), text.size());
  }
  std::size_t quote = scan.searchEnd;
  if (quote == text.size() || text[quote] != '"' || quote == name) return false;
  reference = {at, quote + 1 - at, std::string(text.substr(name, quote - name)), line, true};
  return true;
}

}  // namespace

std::vector<LineReference> FindLineReferences(std::string_view text) {
  std::vector<LineReference> references;
  Scan scan{text};
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    LineReference reference;
    bool found = false;
    if (c == ':') {
      found = GnuReferenceAt(scan, at, reference);
    } else if (c == 'l' && text.substr(at, 5) == "line ") {
      found = LineOfReferenceAt(scan, at, reference);
    } else if (EndsFileName(c)) {
      scan.wordStart = at + 1;
    }
    if (!found) continue;
    references.push_back(reference);
    scan.referenceEnd = reference.Start + reference.Length;
    at = scan.referenceEnd - 1;
    if (reference.LineOfForm) scan.wordStart = scan.referenceEnd;
  }
  return references;
}

std::string WriteReference(const LineReference& reference, const std::string& file,
                           std::uint64_t line) {
  if (reference.LineOfForm) return "line " + std::to_string(line) + " of \"" + file + "\"";
  return file + ":" + std::to_string(line) + ":";
}
