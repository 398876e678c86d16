// The main line of TRUV: the start-up dialogue, the command loop and its
// dispatch, HEADR and END. Nothing includes this but the program's entry point
// and the whole-session test support.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "state/state.h"

namespace shell {

// Reads and runs commands until END (or a fatal stop), each stop a textio::RunStopped.
void command_loop(state::Run& run);
// One pass of the loop: reads a command line and carries its command out whole
// or not at all. Returns the command word, empty for a line that has none.
std::string_view run_command(state::Run& run);

// The program: options answer the start-up questions for scripted runs.
// Returns the exit status: 0 after END, 1 after a fatal stop, 2 for unusable options.
int run_program(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive);

}  // namespace shell
