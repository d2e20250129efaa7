// The output's temporary removed when Ctrl-C, Ctrl-Break or a closed console
// ends the program: the one value the console's handler reaches is the
// temporary's path.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "platform/system_calls.h"
#include "platform/wide_path_win32.h"

namespace {

// The full path of the temporary to remove when the console ends the
// program; null when none. The handler runs on a thread of its own and takes
// the path over, so it is never freed under it.
std::atomic<wchar_t*> PendingTemporary{nullptr};

// Removes the temporary; the handler after it, in the end the system's, then
// ends the program. A temporary still open goes when the program does.
BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
  wchar_t* path = PendingTemporary.exchange(nullptr);
  if (path != nullptr) DeleteFileW(path);
  return FALSE;
}

void SetPendingTemporary(wchar_t* path) { std::free(PendingTemporary.exchange(path)); }

}  // namespace

// The handler runs beside the program rather than in place of it, so the
// path is only handed over once the file is ours: removed and added again,
// the handler is there once however many temporaries a run makes.
FileHandle CreateWatchedTemporary(const std::string& path) {
  SetConsoleCtrlHandler(RemoveTemporaryAndEnd, FALSE);
  SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
  FileHandle file = OpenPath(path, Opening::MakeNew);
  if (file != NoFile) {
    std::wstring full = FullWidePath(path);
    auto* copy = static_cast<wchar_t*>(std::malloc((full.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::wmemcpy(copy, full.c_str(), full.size() + 1);
    SetPendingTemporary(copy);
  }
  return file;
}

void ForgetTemporary() { SetPendingTemporary(nullptr); }
