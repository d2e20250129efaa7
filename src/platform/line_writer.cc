// The line writer: lines gathered in a file number's buffer and written
// out in large pieces; a piece larger than the buffer goes straight out.
#include <cstring>

#include "platform/file_slot.h"
#include "platform/platform.h"

void WriteLine(FileTable& files, int number, std::string_view text) {
  FileSlot& slot = SlotOf(files, number);
  if (slot.pos + text.size() + 2 > BufferSize) {
    Flush(slot);
    if (text.size() + 2 > BufferSize) {
      if (!WriteAll(slot.fd, text.data(), text.size())) Refused("write", slot.name);
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(slot.buffer.get() + slot.pos, text.data(), text.size());
  slot.pos += text.size();
  slot.buffer[slot.pos++] = '\r';
  slot.buffer[slot.pos++] = '\n';
}

void WriteLines(FileTable& files, int number, std::string_view lines) {
  if (lines.empty()) return;
  FileSlot& slot = SlotOf(files, number);
  if (slot.pos + lines.size() > BufferSize) {
    Flush(slot);
    if (lines.size() > BufferSize) {
      if (!WriteAll(slot.fd, lines.data(), lines.size())) Refused("write", slot.name);
      return;
    }
  }
  std::memcpy(slot.buffer.get() + slot.pos, lines.data(), lines.size());
  slot.pos += lines.size();
}
