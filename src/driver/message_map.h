// --map: finding the references to lines of a file in an assembler's
// messages, and writing them anew.
#ifndef BRINDLE_DRIVER_MESSAGE_MAP_H_
#define BRINDLE_DRIVER_MESSAGE_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A reference to a line of a file, in one of the forms assemblers print:
// "game.s:4127:" (GNU, also before a column or "Error:") or
// line 4127 of "game.s".
struct LineReference {
  std::size_t Start = 0;    // where the reference begins in the text
  std::size_t Length = 0;   // its bytes, from the file name or "line" to the ":" or closing quote
  std::string File;         // the file as the message names it
  std::uint64_t Line = 0;   // 0 when the number is too large to be a line
  bool LineOfForm = false;  // line N of "FILE", rather than FILE:N:
};

// Every reference in text, in order; none overlap.
std::vector<LineReference> FindLineReferences(std::string_view text);

// The reference written anew in its own form for file and line.
std::string WriteReference(const LineReference& reference, const std::string& file,
                           std::uint64_t line);

#endif  // BRINDLE_DRIVER_MESSAGE_MAP_H_
