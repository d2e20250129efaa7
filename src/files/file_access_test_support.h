// Shared by the tests of file access: a scratch directory with the file access
// of one run, or with listings of its own. Header-only, so the test sources
// alone make up the test binary.
#ifndef BRINDLE_FILES_FILE_ACCESS_TEST_SUPPORT_H_
#define BRINDLE_FILES_FILE_ACCESS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/file_access.h"
#include "files/names.h"
#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

// Each test has its own listings and buffers, as a run has.
class ListingsTest : public LinesTest {
 protected:
  DirectoryListings listings_;
};

// Each test has the file access of one run.
class FileAccessTest : public ScratchTest {
 protected:
  // Every line of a file open for reading.
  std::vector<std::string> ReadLines(OpenedFile& file) {
    std::vector<std::string> lines;
    std::string_view line;
    while (file.reader->ReadLine(line)) lines.emplace_back(line);
    return lines;
  }

  // The record for writing the output typed as typed (upper-cased as the
  // command line has it for requested), its path resolved as a run does.
  OpenedFile Output(const std::string& requested, const std::string& typed) {
    OpenedFile file;
    file.requestedName = typed;
    file.path = ResolveOutputName(files_.Listings, requested, typed);
    file.mode = OpenMode::Write;
    return file;
  }

  bool Open(OpenedFile& file) {
    std::string message;
    bool opened = OpenFile(files_, file, message);
    EXPECT_EQ("", message) << "a message only for a file that is missing";
    return opened;
  }

  FileAccess files_;
};

#endif  // BRINDLE_FILES_FILE_ACCESS_TEST_SUPPORT_H_
