// Names as the findings and messages show them: one line of printable text.
#ifndef BRINDLE_CMDLINE_SHOWN_NAME_H_
#define BRINDLE_CMDLINE_SHOWN_NAME_H_

#include <string>
#include <string_view>

// name with every byte below 0x20, the byte 0x7F and every byte that is not
// part of valid UTF-8 written as \xNN; everything else, '"' and '\' included,
// as it stands.
std::string ShownName(std::string_view name);

#endif  // BRINDLE_CMDLINE_SHOWN_NAME_H_
