// The command reader on arbitrary lines: symbols, items, lists, continuation
// lines and level qualifiers, read until the lines run out.
#include <sstream>

#include "language/language.h"
#include "state/state.h"
#include "testing/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream keyboard{std::string(truv_fuzz::text_of(data, size))};
  std::ostringstream screen;
  textio::Console console{keyboard, screen};
  state::Run run{console};
  run.input.attach_console(console);
  run.output.attach_console(console);
  run.console_ends = 2;
  language::build_keyword_texts(run.keywords);
  language::set_keyword_kinds(run.keywords, run.output);
  try {
    // Each line starts a command; its items are read as handlers read theirs, a
    // level word handing on to the level qualifiers.
    while (true) {
      const int scratch = run.data.scratch_base();
      language::Item item = language::next_item(run.reader, language::ItemType::end_item);
      while (item.type != language::ItemType::end_item && item.type != language::ItemType::error_item) {
        if (item.type == language::ItemType::level_item) {
          item = language::read_level_qualifiers(run.reader, item).end;
          continue;
        }
        item = language::next_item(run.reader, item.type);
      }
      run.data.put_back_scratch(scratch);
    }
  } catch (const textio::RunStopped&) {
    // The end of the lines, or scratch storage run out: both are orderly stops.
  }
  return 0;
}
