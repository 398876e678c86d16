// The fuzz support itself, without a fuzzer: a session works in the work folder
// only while it runs, so that the fuzzer's relative paths (its corpus folder,
// where it writes each new input) still lead where they did; the files a
// session makes stay in the work folder and go with it; and a session with the
// exports leaves them whole. Built with the fuzz targets too, where there is no
// test framework: it says what failed and exits with 1.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void check(bool condition, const std::string& what) {
  if (condition) return;
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  // The example's DATABASE, from the source folder the build gives.
  const std::string source = argc > 1 ? argv[1] : TRUV_SOURCE_DIR;
  const std::string database = file_text(source + "/example/area.db");
  check(!database.empty(), "the example's DATABASE is read");
  // A folder of this test's own, with a corpus in it, as a fuzzer is given one.
  const fs::path own = fs::temp_directory_path() / ("truv_fuzz_support_test_" + std::to_string(::getpid()));
  fs::remove_all(own);
  fs::create_directories(own / "corpus");
  fs::current_path(own);
  std::ofstream("corpus/seed") << "READ\n";

  const std::string commands = "READ\nWRITE 21\nnew.db\n\nLIST\nDISP T (3 4)\nEND\n";
  check(truv_fuzz::run_checked_session(database, commands) == 0, "the session ends with END");
  check(fs::current_path() == own, "the process is back in its own folder after the session");
  check(fs::exists("corpus/seed"), "the corpus's relative path still leads to it");
  std::ofstream("corpus/found") << "LIST\n";  // what a fuzzer writes of a new input
  check(fs::exists(own / "corpus" / "found"), "a new input lands in the corpus");
  check(!fs::exists("new.db"), "WRITE's new file is made in the work folder, not here");
  check(fs::is_empty(truv_fuzz::work_folder()), "the work folder is emptied after the session");

  const truv_fuzz::Exports exports;
  check(truv_fuzz::run_checked_session(database, commands, &exports) == 0,
        "the session with the exports ends with END");
  check(fs::current_path() == own, "the process is back in its own folder after the session with the exports");
  check(fs::is_empty(truv_fuzz::work_folder()), "the work folder is emptied after the session with the exports");

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(own);
  fs::remove_all(truv_fuzz::work_folder());
  std::printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures);
  return failures == 0 ? 0 : 1;
}
