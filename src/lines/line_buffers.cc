// The buffers readers and writers work in, and the readers themselves,
// kept from one file to the next.
#include <cstring>
#include <utility>

#include "lines/lines.h"
#include "lines/lines_inside.h"
#include "os/os.h"

// Buffers and readers pass by move, so each has one owner at a time, and new memory is made only
// when neither list has any to spare.
LineBuffer LineBuffers::Take() {
  LineBuffer buffer;
  if (!buffers_.empty()) {
    buffer = std::move(buffers_.back());
    buffers_.pop_back();
  } else if (!readers_.empty()) {
    // Moved out first, since the pop destroys the reader.
    buffer = std::move(readers_.back()->buffer_);
    readers_.pop_back();
  } else {
    buffer.bytes.reset(new char[BufferSize + BufferSlack]);
    std::memset(buffer.bytes.get() + BufferSize, 0, BufferSlack);
  }
  return buffer;
}

void LineBuffers::Give(LineBuffer buffer) {
  // A buffer already moved from has no bytes; kept, it would reach Take's caller as usable.
  if (buffer.bytes) buffers_.push_back(std::move(buffer));
}

std::unique_ptr<LineReader> LineBuffers::TakeReader() {
  if (readers_.empty()) return std::make_unique<LineReader>(Take());
  std::unique_ptr<LineReader> reader = std::move(readers_.back());
  readers_.pop_back();
  return reader;
}

void LineBuffers::KeepReader(std::unique_ptr<LineReader> reader) {
  readers_.push_back(std::move(reader));
}
