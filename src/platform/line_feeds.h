// Inside the platform layer: the line writer's copies of a run, 64 bytes at
// a time: one that puts a CR before each lone LF, one that leaves out empty
// lines (CountLineFeeds is in platform.h).
#ifndef BRINDLE_PLATFORM_LINE_FEEDS_H_
#define BRINDLE_PLATFORM_LINE_FEEDS_H_

#include <cstddef>
#include <cstdint>

// Copies from[0, size) to to with a CR put in front of every LF that no CR
// stands before (crBefore: from[-1] is a CR), 64 bytes at a time; the end
// of the copy. The 128 bytes after from[size - 1] must be readable (a read
// buffer has them), and to must have room for 2 * size + 64 bytes.
char* ExpandLineFeeds(const char* from, std::size_t size, bool crBefore, bool wide, char* to);

// The same for lines that all end with LF alone (from[0, size) holds no
// CR): a CR is put in front of every LF.
char* ExpandEveryLineFeed(const char* from, std::size_t size, bool wide, char* to);

// Copies from[0, size) to to, 64 bytes a move, leaving out the empty lines
// (CR LF or LF alone) that start at the count offsets of emptyLines, in
// order; the end of the copy. The 64 bytes after from[size - 1] must be
// readable, and to must have room for size + 64 bytes.
char* CopyWithoutEmptyLines(const char* from, std::size_t size, const std::uint32_t* emptyLines,
                            std::size_t count, bool wide, char* to);

#endif  // BRINDLE_PLATFORM_LINE_FEEDS_H_
