// The buffers readers and writers work in, kept from one file to the next.
#include <cstring>
#include <utility>

#include "lines/lines.h"
#include "lines/lines_inside.h"
#include "os/os.h"

LineBuffer LineBuffers::Take() {
  if (!kept_.empty()) {
    LineBuffer buffer = std::move(kept_.back());
    kept_.pop_back();
    return buffer;
  }
  LineBuffer buffer;
  buffer.bytes.reset(new char[BufferSize + BufferSlack]);
  std::memset(buffer.bytes.get() + BufferSize, 0, BufferSlack);
  return buffer;
}

void LineBuffers::Give(LineBuffer buffer) {
  if (buffer.bytes) kept_.push_back(std::move(buffer));
}
