// The temporaries removed when Ctrl-C, Ctrl-Break or a closed console ends
// the program: the values the console's handler reaches are the paths of
// the output's temporary and the dependency file's.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "os/os.h"
#include "os/wide_path_win32.h"

namespace {

// The full paths of the temporaries to remove when the console ends the
// program; null where none. The handler runs on a thread of its own and
// takes a path over, so it is never freed under it.
std::atomic<wchar_t*> PendingTemporaries[2] = {{nullptr}, {nullptr}};

// Removes the temporaries; the handler after it, in the end the system's,
// then ends the program. A temporary still open goes when the program does.
BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
  for (std::atomic<wchar_t*>& pending : PendingTemporaries) {
    wchar_t* path = pending.exchange(nullptr);
    if (path != nullptr) DeleteFileW(path);
  }
  return FALSE;
}

wchar_t* CopyOf(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy != nullptr) std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void Watch(const std::string& path) {
  wchar_t* copy = CopyOf(FullWidePath(path));
  for (std::atomic<wchar_t*>& pending : PendingTemporaries) {
    wchar_t* none = nullptr;
    if (pending.compare_exchange_strong(none, copy)) return;
  }
  std::free(copy);
}

// Takes the path back from the handler, unless it has taken it first.
void Unwatch(const std::string& path) {
  const std::wstring full = FullWidePath(path);
  for (std::atomic<wchar_t*>& pending : PendingTemporaries) {
    wchar_t* held = pending.load();
    if (held == nullptr || full != held) continue;
    if (pending.compare_exchange_strong(held, nullptr)) std::free(held);
  }
}

}  // namespace

// The handler runs beside the program rather than in place of it, so the
// path is only handed over once the file is ours: removed and added again,
// the handler is there once however many temporaries a run makes.
FileHandle CreateWatchedTemporary(const std::string& path) {
  SetConsoleCtrlHandler(RemoveTemporaryAndEnd, FALSE);
  SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
  FileHandle file = OpenPath(path, Opening::MakeNew);
  if (file != NoFile) Watch(path);
  return file;
}

void ForgetTemporary(const std::string& path) { Unwatch(path); }

void WithEndingHeldOff(const std::function<void()>& step) { step(); }
