// Ctrl-C at the keyboard: a note that it came, which the command loop, the
// console and the long work of the commands look at.
#include <csignal>

#include "textio/textio.h"

namespace textio {

namespace {

// A signal handler may only set a word of static storage: this is the note.
volatile std::sig_atomic_t interrupt_note = 0;

extern "C" void note_interrupt(int) { interrupt_note = 1; }

}  // namespace

InterruptCatcher::InterruptCatcher() {
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  // Every call the signal meets goes on as if it had not come (a write to the
  // screen or a file is never cut short); the console waits for the keyboard
  // in a way that the signal ends all the same.
  action.sa_flags = SA_RESTART;
  interrupt_note = 0;
  // A SIGINT the program was started to ignore stays ignored.
  if (::sigaction(SIGINT, nullptr, &before_) != 0 || before_.sa_handler == SIG_IGN) return;
  installed_ = ::sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptCatcher::~InterruptCatcher() {
  if (installed_) ::sigaction(SIGINT, &before_, nullptr);
  interrupt_note = 0;
}

bool interrupt_pending() { return interrupt_note != 0; }

void clear_interrupt() { interrupt_note = 0; }

void abandon_if_interrupted() {
  if (interrupt_note != 0) abandon_command();
}

}  // namespace textio
