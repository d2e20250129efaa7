// The output's temporary removed when SIGINT, SIGTERM or SIGHUP ends the
// program: the one value a signal handler reaches is the temporary's path.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/system_calls.h"

namespace {

// The path of the temporary to remove when a signal ends the program; null
// when none.
std::atomic<char*> PendingTemporary{nullptr};

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary, then lets the signal end the program as it would
// have without the handler.
extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
  int saved = errno;
  char* path = PendingTemporary.load();
  if (path != nullptr) unlink(path);
  errno = saved;
  raise(signalNumber);  // the handler was reset on entry, and the signal is not held
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void CatchEndingSignals() {
  for (int signalNumber : EndingSignals) {
    struct sigaction now;
    if (sigaction(signalNumber, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    if (now.sa_handler == RemoveTemporaryAndEnd) continue;
    struct sigaction catching = {};
    catching.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&catching.sa_mask);
    catching.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signalNumber, &catching, nullptr);
  }
}

// Holds the ending signals while the pending temporary changes, so that a
// handler never sees a path whose file is not (yet, or any longer) ours.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : EndingSignals) sigaddset(&held, signalNumber);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void SetPendingTemporary(const std::string& path) {
  char* copy = path.empty() ? nullptr : strdup(path.c_str());
  free(PendingTemporary.exchange(copy));
}

}  // namespace

FileHandle CreateWatchedTemporary(const std::string& path) {
  CatchEndingSignals();
  SignalsHeld held;
  SetPendingTemporary(path);
  FileHandle file = OpenPath(path, Opening::MakeNew);
  if (file == NoFile) {
    int saved = errno;
    SetPendingTemporary("");
    errno = saved;
  }
  return file;
}

void ForgetTemporary() {
  SignalsHeld held;
  SetPendingTemporary("");
}
