// Shared by the fuzz targets: property checks that abort, a plain second
// reading of the line rules, and scratch directories.
#ifndef BRINDLE_FUZZ_FUZZ_SUPPORT_H_
#define BRINDLE_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The entry point every target defines; libFuzzer or the replay main calls it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// libFuzzer calls it before it reads its flags: the fuzzer's standard error
// is kept aside there, before -close_fd_mask sends fd 2 to /dev/null.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// A descriptor for the fuzzer's own standard error, kept aside on first use
// and given to the sanitizers for their reports, so property messages and
// reports are seen whatever fd 2 is sent to while a target runs.
int KeptStderr();

// Aborts with what when holds is false, so the fuzzer keeps the input; the
// message goes to KeptStderr().
void Check(bool holds, const char* what);

// The lines of a text by the line rules, worked out the plain way: NUL bytes
// dropped, Ctrl-Z ends the text, CR LF, CR and LF end a line.
std::vector<std::string> PlainLines(const std::string& bytes);

// A fresh directory under $TMPDIR or /tmp; its absolute path.
std::string MakeScratchDirectory(const char* label);

// Removes path and everything below it, read-only directories included.
void RemoveTree(const std::string& path);

// text with the ASCII capitals made small.
std::string LowerCase(std::string text);

// A temporary's name: eight digits and ".TMP", in any letter case.
bool IsTemporaryName(const std::string& name);

// The entry names of a directory, sorted, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string& directory);

// The bytes of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes bytes to path, created or emptied; false when refused.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

#endif  // BRINDLE_FUZZ_FUZZ_SUPPORT_H_
