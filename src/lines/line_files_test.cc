// Tests of readers and writers as open files: closing, independent values,
// the buffers kept from one file to the next, and the refusals of the file
// system thrown with their reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/lines.h"
#include "lines/lines_test_support.h"
#include "support.h"

namespace {

class LineFilesTest : public LinesTest {};

// A writer let go without Close is closed as it stands: what it held is
// written all the same.
TEST_F(LineFilesTest, WriterLetGoKeepsWhatWasWritten) {
  const std::size_t before = OpenDescriptors();
  {
    std::unique_ptr<LineWriter> out = Write("out.txt");
    out->WriteLine("A");
  }
  EXPECT_EQ("A\r\n", ReadFile("out.txt"));
  EXPECT_EQ(before, OpenDescriptors());
}

// Readers and writers are values of their own: two readers read their own
// files side by side, each with its own buffer, and those let go close what
// they still hold.
TEST_F(LineFilesTest, ReadersAndWritersAreIndependentValues) {
  WriteFile("a.s", "A1\r\nA2\r\n");
  WriteFile("b.s", "B1\r\nB2\r\n");
  const std::size_t before = OpenDescriptors();
  {
    std::unique_ptr<LineReader> a = Read("a.s");
    LineBuffers otherBuffers;
    std::unique_ptr<LineReader> b = OpenForReading("b.s", "b.s", scans_, otherBuffers);
    std::unique_ptr<LineWriter> out = Write("out.txt");
    std::string_view lineA, lineB;
    for (const char* expected : {"1", "2"}) {
      ASSERT_TRUE(a->ReadLine(lineA));
      ASSERT_TRUE(b->ReadLine(lineB));
      EXPECT_EQ(std::string("A") + expected, lineA);
      EXPECT_EQ(std::string("B") + expected, lineB);
      out->WriteLine(lineB);
    }
    CloseReader(std::move(a), buffers_);
  }
  EXPECT_EQ(before, OpenDescriptors()) << "those let go closed their files";
  EXPECT_EQ("B1\r\nB2\r\n", ReadFile("out.txt")) << "... keeping what was written";
}

// A file closed hands its buffer on to the next file opened, whether it
// was a reader's or a writer's, so a run makes no more buffers than it has
// files open at once; a line handed out stays where it is while other files
// are opened.
TEST_F(LineFilesTest, TheNextFileTakesTheBufferOfOneClosed) {
  WriteFile("a.s", "A\r\n");
  WriteFile("b.s", "B\r\n");
  std::unique_ptr<LineReader> a = Read("a.s");
  std::string_view first, second;
  ASSERT_TRUE(a->ReadLine(first));
  std::unique_ptr<LineReader> b = Read("b.s");
  ASSERT_TRUE(b->ReadLine(second));
  EXPECT_EQ("A", first) << "a line stays valid while others are opened";
  EXPECT_NE(first.data(), second.data()) << "files open at once have buffers of their own";
  EXPECT_EQ(0u, buffers_.Kept());
  CloseReader(std::move(a), buffers_);
  EXPECT_EQ(1u, buffers_.Kept());
  std::unique_ptr<LineWriter> out = Write("out.txt");
  EXPECT_EQ(0u, buffers_.Kept()) << "the writer took the reader's buffer";
  CloseReader(std::move(b), buffers_);
  out->Close(buffers_);
  EXPECT_EQ(2u, buffers_.Kept());
  for (const char* name : {"a.s", "b.s", "a.s"}) {
    std::unique_ptr<LineReader> again = Read(name);
    EXPECT_EQ(1u, buffers_.Kept()) << "a reader takes a buffer kept";
    CloseReader(std::move(again), buffers_);
    EXPECT_EQ(2u, buffers_.Kept()) << "and gives it back";
  }
}

// A reader kept from one file reads the next one afresh: from its start, to
// its own end, with nothing of the first file's NUL bytes, Ctrl-Z or last
// line left over.
TEST_F(LineFilesTest, AReaderKeptReadsTheNextFileAfresh) {
  WriteFile("a.s", Bytes("A\0\r\n\032gone\r\n"));
  WriteFile("b.s", "B1\r\nB2");
  std::unique_ptr<LineReader> a = Read("a.s");
  std::string_view line;
  while (a->ReadLine(line)) {
  }
  ASSERT_EQ(1u, a->DroppedNulBytes());
  ASSERT_EQ(6u, a->BytesAfterCtrlZ());
  const LineReader* kept = a.get();
  CloseReader(std::move(a), buffers_);
  std::unique_ptr<LineReader> b = Read("b.s");
  ASSERT_EQ(kept, b.get()) << "the reader kept reads the next file";
  std::vector<std::string> lines;
  while (b->ReadLine(line)) lines.emplace_back(line);
  EXPECT_EQ((std::vector<std::string>{"B1", "B2"}), lines);
  EXPECT_EQ(0u, b->DroppedNulBytes());
  EXPECT_EQ(0u, b->BytesAfterCtrlZ());
  EXPECT_FALSE(b->CtrlZStartsLine());
  CloseReader(std::move(b), buffers_);
}

// A refusal the program does not test for is thrown with what was tried, on
// which file, and the system's reason; nothing is left open or half made.
TEST_F(LineFilesTest, RefusalsCarryTheirReason) {
  WriteFile("a.s", "A\r\n");
  WriteFile("sub/b.s", "");
  ASSERT_EQ(0, mkfifo("pipe.s", 0600));
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    const char* what;
    std::function<void()> attempt;
    std::string reason;
  };
  const Case kCases[] = {
      {"open a directory", [&] { OpenForReading("sub", "SUB", scans_, buffers_); },
       "Cannot open SUB: " + std::string(std::strerror(EINVAL)) + "."},
      {"open a FIFO", [&] { OpenForReading("pipe.s", "PIPE.S", scans_, buffers_); },
       "Cannot open PIPE.S: " + std::string(std::strerror(EINVAL)) + "."},
      {"output in a missing directory",
       [&] { OpenOutputForWriting("nodir/out.s", "NoDir\\Out.s", scans_, buffers_); },
       "Cannot create NoDir\\Out.s: " + missing + "."},
      {"output over a directory", [&] { OpenOutputForWriting("sub", "SUB", scans_, buffers_); },
       "Cannot create SUB: " + std::string(std::strerror(EISDIR)) + "."},
      {"output to a FIFO nobody reads",
       [&] { OpenOutputForWriting("pipe.s", "PIPE.S", scans_, buffers_); },
       "Cannot create PIPE.S: no program is reading this FIFO."},
  };
  const std::vector<std::string> before = ListFiles();
  const std::size_t descriptors = OpenDescriptors();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reason, RefusalOf(c.attempt));
    EXPECT_EQ(descriptors, OpenDescriptors()) << "nothing was left open";
    EXPECT_EQ(before, ListFiles()) << "nothing was made";
  }
}

}  // namespace
