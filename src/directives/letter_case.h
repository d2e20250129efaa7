// Letter case as symbols, directive words and the command line know it:
// only the ASCII letters a to z and A to Z have a case; every other byte,
// 0x80 to 0xFF included, stays as it is.
#ifndef BRINDLE_DIRECTIVES_LETTER_CASE_H_
#define BRINDLE_DIRECTIVES_LETTER_CASE_H_

#include <string>

inline char UpperCaseOf(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerCaseOf(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCase(std::string text) {
  for (char& c : text) c = UpperCaseOf(c);
  return text;
}

inline std::string LowerCase(std::string text) {
  for (char& c : text) c = LowerCaseOf(c);
  return text;
}

#endif  // BRINDLE_DIRECTIVES_LETTER_CASE_H_
