// The temporaries removed when SIGINT, SIGTERM or SIGHUP ends the program:
// the values a signal handler reaches are the paths of the output's
// temporary and the dependency file's.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "os/os.h"

namespace {

// The paths of the temporaries to remove when a signal ends the program;
// null where none.
std::atomic<char*> PendingTemporaries[2] = {{nullptr}, {nullptr}};

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary, then lets the signal end the program as it would
// have without the handler.
extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
  int saved = errno;
  for (std::atomic<char*>& pending : PendingTemporaries) {
    char* path = pending.load();
    if (path != nullptr) unlink(path);
  }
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

// Watches path in a free place; false when both are taken.
bool Watch(const std::string& path) {
  for (std::atomic<char*>& pending : PendingTemporaries) {
    if (pending.load() != nullptr) continue;
    pending.store(strdup(path.c_str()));
    return true;
  }
  return false;
}

void Unwatch(const std::string& path) {
  for (std::atomic<char*>& pending : PendingTemporaries) {
    char* held = pending.load();
    if (held != nullptr && path == held) free(pending.exchange(nullptr));
  }
}

}  // namespace

FileHandle CreateWatchedTemporary(const std::string& path) {
  CatchEndingSignals();
  SignalsHeld held;
  if (!Watch(path)) {
    errno = EMFILE;
    return NoFile;
  }
  FileHandle file = OpenPath(path, Opening::MakeNew);
  if (file == NoFile) {
    int saved = errno;
    Unwatch(path);
    errno = saved;
  }
  return file;
}

void ForgetTemporary(const std::string& path) {
  SignalsHeld held;
  Unwatch(path);
}

void WithEndingHeldOff(const std::function<void()>& step) {
  SignalsHeld held;
  step();
}
