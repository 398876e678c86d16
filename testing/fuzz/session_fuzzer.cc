// Whole sessions: a DATABASE, then after a line "%%" the commands (and the
// console's answers to WRITE's questions), every command of the program among them.
// A command refused or not carried out must leave the loaded data as they were.
// Each session runs twice: as the program runs with its own limits, and with
// the pages and the CSV files written and a raised car limit, where every file
// must be whole when the run ends.
#include "testing/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const truv_fuzz::SessionText session = truv_fuzz::split_session(truv_fuzz::text_of(data, size));
  const std::string commands = truv_fuzz::without_paths(session.commands);
  truv_fuzz::run_checked_session(session.database, commands);
  const truv_fuzz::Exports exports;
  truv_fuzz::run_checked_session(session.database, commands, &exports);
  return 0;
}
