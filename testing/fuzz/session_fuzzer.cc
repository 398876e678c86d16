// Whole sessions: a DATABASE, then after a line "%%" the commands (and the
// console's answers to WRITE's questions), every command of the program among them.
// A command refused or not carried out must leave the loaded data as they were.
#include "testing/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const truv_fuzz::SessionText session = truv_fuzz::split_session(truv_fuzz::text_of(data, size));
  truv_fuzz::run_checked_session(session.database, truv_fuzz::without_paths(session.commands));
  return 0;
}
