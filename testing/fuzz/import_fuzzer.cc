// A calls file imported under several fixed sets of options (a template area
// and a new one, separators, a day that begins at another hour, the hourly form
// of the call rates, a time format of its own), and what each import wrote read
// by READ. A failed import must leave no file; a written one must read.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  std::string path;
  std::string calls;
  std::string template_file;
  std::string precincts;
};

const Folder& folder() {
  static const Folder made = [] {
    Folder f;
    f.path = (fs::temp_directory_path() / ("truv_import_fuzz_" + std::to_string(::getpid()))).string();
    fs::create_directories(f.path);
    f.calls = f.path + "/calls.csv";
    f.template_file = f.path + "/area.db";
    f.precincts = f.path + "/precincts.csv";
    fs::copy_file(std::string(TRUV_SOURCE_DIR) + "/example/area.db", f.template_file,
                  fs::copy_options::overwrite_existing);
    std::ofstream(f.precincts) << "precinct,division,area,street_miles,b1,b2\n"
                                  "HARBOR,CENTRAL,3.2,48.0,0.10,0.08\nMARKET,CENTRAL,2.1,35.5,0.12,0.10\n"
                                  "AIRPORT,EAST,9.0,60,0.05,0.02\n";
    return f;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Folder& f = folder();
  std::ofstream(f.calls, std::ios::binary) << truv_fuzz::text_of(data, size);
  const std::vector<std::string> inputs = {"calls.csv", "area.db", "precincts.csv"};
  const std::string output = f.path + "/new.db";
  const std::vector<std::vector<std::string>> option_sets = {
      {"--template", f.template_file},
      {"--template", f.template_file, "--separator", ";", "--hourly-rate", "--max-left-out", "100", "--checks-off"},
      {"--template", f.template_file, "--first-hour", "7", "--time-format", "%m/%d/%Y %I:%M %p", "--max-left-out", "50"},
      {"--precincts", f.precincts, "--tours", "DAY=7-19,NIGHT=19-7", "--first-hour", "7", "--max-left-out", "100",
       "--checks-off", "--keep-partial-days"},
      {"--precincts", f.precincts, "--tours", "A=0-8,B=8-16,C=16-24", "--separator", "\t", "--title", "FUZZ"},
      // An export as it comes: unit rows, codes, durations, a zone, rows dropped and markers of none.
      {"--template", f.template_file, "--call-id", "incident", "--busy-minutes", "busy_minutes+cars",
       "--priority-map", "1*=1,2*=2,3-9=3", "--time-zone", "America/Detroit", "--exclude", "cars=9|8",
       "--missing", "-1", "--max-left-out", "100", "--checks-off"},
      {"--precincts", f.precincts, "--tours", "DAY=8-16,OVERLAY=12-20,EVENING=16-24,NIGHT=0-8", "--busy-from",
       "received", "--busy-to", "busy_minutes", "--precinct-map", f.precincts, "--max-left-out", "100",
       "--service-minutes", "30"},
  };
  for (const std::vector<std::string>& options : option_sets) {
    std::vector<std::string> arguments = {"--calls", f.calls, "--output", output};
    arguments.insert(arguments.end(), options.begin(), options.end());
    truv_fuzz::check_import(arguments, f.path, "new.db", inputs, true);
  }
  return 0;
}
