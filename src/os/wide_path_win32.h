// Inside os/ on Windows: resolved names as the system takes
// them, UTF-8 outside and UTF-16 inside.
#ifndef BRINDLE_OS_WIDE_PATH_WIN32_H_
#define BRINDLE_OS_WIDE_PATH_WIN32_H_

#include <string>
#include <string_view>

// UTF-8 as UTF-16, and back.
std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);

// The "\\?\" form of a resolved path: full, "\" between components, "." and
// ".." taken out here. The system takes such a path as it stands, so a file
// called nul.s or con.s is that file, not a device.
std::wstring FullWidePath(const std::string& path);

#endif  // BRINDLE_OS_WIDE_PATH_WIN32_H_
