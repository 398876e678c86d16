// HELP: the forms of every command, and of one command its qualifiers, an
// example and the section of the command reference (docs/commands.md) that
// tells more. Private to shell/.
#pragma once

#include <span>
#include <string_view>

#include "state/state.h"

namespace shell {

// What HELP shows of one command word.
struct CommandHelp {
  std::string_view word;
  std::string_view purpose;               // one line
  std::span<const std::string_view> forms;  // as the command reference shows them, first the usual one
  std::span<const std::string_view> notes;  // what may stand in the forms, in lines; none when nothing
  std::string_view example;               // a command line, as the command reference runs it
  std::string_view section;               // the heading of its section in docs/commands.md
};

// Every command word, in keyword order.
std::span<const CommandHelp> command_help();

// HELP: without a word, each command's usual form; with a command word, that
// command. Any other word is refused with a REENTER message.
void help_command(state::Run& run);

}  // namespace shell
