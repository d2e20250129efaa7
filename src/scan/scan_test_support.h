// Shared by the tests of the scans and of the line writer: what the scans
// make, worked out the plain way, byte by byte and line by line.
#ifndef BRINDLE_SCAN_SCAN_TEST_SUPPORT_H_
#define BRINDLE_SCAN_SCAN_TEST_SUPPORT_H_

#include <string>
#include <string_view>

// A CR put in front of every LF that no CR stands before (crBefore: the byte
// before lines is a CR).
inline std::string WithCrLf(std::string_view lines, bool crBefore) {
  std::string result;
  for (char c : lines) {
    if (c == '\n' && !crBefore) result += '\r';
    result += c;
    crBefore = c == '\r';
  }
  return result;
}

// Small mode's cut, one line at a time: the line up to its first ";"
// outside double quotes, spaces in front of the cut removed when the line
// holds a ";" anywhere; a line left empty is dropped, the others end with
// CR LF.
inline std::string CutPlainly(std::string_view lines) {
  std::string result;
  while (!lines.empty()) {
    std::size_t lineFeed = lines.find('\n');
    std::string_view line = lines.substr(0, lineFeed);
    lines.remove_prefix(lineFeed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string text;
    bool inQuotes = false;
    for (char c : line) {
      if (c == ';' && !inQuotes) break;
      if (c == '"') inQuotes = !inQuotes;
      text += c;
    }
    if (line.find(';') != std::string_view::npos) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    if (!text.empty()) result += text + "\r\n";
  }
  return result;
}

#endif  // BRINDLE_SCAN_SCAN_TEST_SUPPORT_H_
