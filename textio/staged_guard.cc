// The signal guard of a staged file: what a handler may do is little, so the
// name waits in static storage and the handler only unlinks it and lets the
// signal end the program.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "textio/textio.h"

namespace textio {

namespace {

// The staged file's name where a signal handler can read it. A handler may read
// only static storage and call only async-signal-safe functions, so the name is
// copied here, the one mutable word of the program outside a run, while a
// StagedFileGuard lives.
char staged_path[4096];

constexpr std::array<int, 3> signals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_staged_file(int signal_number) {
  if (staged_path[0] != '\0') ::unlink(staged_path);
  // The handler was reset to the default action on entry (SA_RESETHAND): the
  // signal raised again ends the program as it would have without the guard.
  ::raise(signal_number);
}

}  // namespace

StagedFileGuard::StagedFileGuard(const std::string& path) {
  static_assert(signals.size() == guarded_signals);
  // No name, nothing to remove; never a cut name: another file could have it.
  if (path.empty() || path.size() >= sizeof staged_path) return;
  std::memcpy(staged_path, path.c_str(), path.size() + 1);
  for (std::size_t i = 0; i < signals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = remove_staged_file;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    installed_[i] = ::sigaction(signals[i], nullptr, &before_[i]) == 0 && before_[i].sa_handler != SIG_IGN &&
                    ::sigaction(signals[i], &action, nullptr) == 0;
  }
}

StagedFileGuard::~StagedFileGuard() {
  for (std::size_t i = 0; i < signals.size(); ++i)
    if (installed_[i]) ::sigaction(signals[i], &before_[i], nullptr);
  staged_path[0] = '\0';
}

}  // namespace textio
