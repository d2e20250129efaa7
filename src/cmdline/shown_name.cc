// Showing a name safely: control bytes and broken UTF-8 escaped.
#include "cmdline/shown_name.h"

#include <cstddef>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence of two bytes or more that starts at
// text[at]; 0 when none does. Overlong forms, surrogates and values past
// U+10FFFF are not valid.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t k = 0; k < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[k]);
    if (c >= 0x20 && c < 0x7F) {
      shown += name[k++];
      continue;
    }
    std::size_t length = c >= 0x80 ? SequenceLength(name, k) : 0;
    if (length != 0) {
      shown.append(name, k, length);
      k += length;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", c);
    shown += escape;
    ++k;
  }
  return shown;
}
