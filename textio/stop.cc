// The stop that ends only a command.
#include "textio/textio.h"

namespace textio {

void abandon_command() { throw CommandAbandoned{{1}}; }

void abandon_command(Channel& channel, std::string_view layout, std::initializer_list<Value> values) {
  write_lines(channel, layout, values);
  abandon_command();
}

}  // namespace textio
