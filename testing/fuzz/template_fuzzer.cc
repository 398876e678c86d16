// An arbitrary template DATABASE with a fixed calls file: an import that fails
// leaves no file, and one that writes a DATABASE from a template READ reads
// writes one READ reads too.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const std::string& folder() {
  static const std::string path = [] {
    const std::string made = (fs::temp_directory_path() / ("truv_template_fuzz_" + std::to_string(::getpid()))).string();
    fs::create_directories(made);
    // Calls of the precinct names of the example and of the test areas, on all
    // weekdays and in the hours of most tours.
    std::ofstream calls(made + "/calls.csv");
    calls << "received,precinct,priority,cars,busy_minutes\n";
    const char* names[] = {"HARBOR", "MARKET", "OLDTOWN", "AIRPORT", "P1", "P2", "NORTH", "SOUTH", "EAST", "WEST"};
    for (int day = 6; day <= 12; ++day)
      for (int hour = 0; hour < 24; hour += 3)
        for (const char* name : names)
          calls << "2025-01-" << (day < 10 ? "0" : "") << day << " " << (hour < 10 ? "0" : "") << hour << ":15," << name
                << "," << hour % 3 + 1 << "," << hour % 4 + 1 << "," << 10 + hour << "\n";
    return made;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& f = folder();
  const std::string_view text = truv_fuzz::text_of(data, size);
  std::ofstream(f + "/area.db", std::ios::binary) << text;
  // The template's own figures are the import's only where the calls give none:
  // only a template READ reads must give a DATABASE READ reads.
  const bool template_reads = truv_fuzz::run_session(text, "READ\nEND\n") == 0;
  truv_fuzz::check_import({"--calls", f + "/calls.csv", "--template", f + "/area.db", "--output", f + "/new.db",
                           "--max-left-out", "100", "--checks-off"},
                          f, "new.db", {"calls.csv", "area.db"}, template_reads);
  return 0;
}
