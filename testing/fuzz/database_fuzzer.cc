// Opening an arbitrary DATABASE and reading all of it: READ, then LIST.
#include "testing/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  truv_fuzz::run_session(truv_fuzz::text_of(data, size), "READ\nLIST\nEND\n");
  return 0;
}
