#include "testing/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "database/database.h"
#include "reports/reports.h"
#include "import/import.h"
#include "shell/shell.h"
#include "state/state.h"
#include "testing/csv_fields.h"

namespace truv_fuzz {

namespace fs = std::filesystem;

const std::string& work_folder() {
  static const std::string folder = [] {
    const fs::path path = fs::temp_directory_path() / ("truv_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Only the entries go. The folder itself must stay, because it is the current directory and is
// created just once.
void clear_work_folder() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_folder(), error)) fs::remove_all(entry, error);
}

std::string write_work_file(std::string_view name, std::string_view text) {
  const std::string path = work_folder() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

// For "AB\n%%\nREAD\n" the separator is found at 2, giving "AB\n" and "READ\n": the newline before
// the marker stays with the DATABASE. Text without a separator is all DATABASE and gets a short
// READ session.
SessionText split_session(std::string_view text) {
  const std::string_view separator = "\n%%\n";
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return {std::string(text), "READ\nEND\n"};
  return {std::string(text.substr(0, at + 1)), std::string(text.substr(at + separator.size()))};
}

std::string without_paths(std::string_view commands) {
  std::string kept;
  for (const char c : commands)
    if (c != '/') kept += c;
  return kept;
}

namespace {

// For as long as a session runs, the process works in the work folder, so that
// the relative names a session is given (WRITE's new files) land there; then it
// is back in its own folder, where the fuzzer's relative paths (a corpus, an
// artifact prefix) lead where they led before.
class InWorkFolder {
 public:
  InWorkFolder() : own_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (own_ < 0 || ::chdir(work_folder().c_str()) != 0) fail("cannot work in " + work_folder());
  }
  ~InWorkFolder() {
    if (::fchdir(own_) != 0) fail("cannot go back to the folder the session began in");
    ::close(own_);
  }
  InWorkFolder(const InWorkFolder&) = delete;
  InWorkFolder& operator=(const InWorkFolder&) = delete;

 private:
  static void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
  }
  int own_;
};

// The files beside the report in a session that writes them: in a folder of the
// work folder, where no name a session gives WRITE (it has no '/') can lead.
constexpr std::string_view page_name = "page.html";
constexpr std::string_view rows_name = "rows.csv";
constexpr std::string_view hours_name = "hours.csv";
constexpr std::string_view summary_name = "summary.html";
constexpr std::string_view plans_name = "plans.csv";

std::string exports_folder() { return work_folder() + "/exports"; }
std::string export_path(std::string_view name) { return exports_folder() + "/" + std::string(name); }
// The columns of the two CSV files that hold text (the others hold numbers).
const std::set<std::string> text_columns = {"day",  "tour", "precinct", "row",          "measure",
                                            "unit", "mark", "run_name", "command_text", "row_kind"};
// The files beside the report that are pages.
const std::set<std::string_view> pages = {page_name, summary_name};

[[noreturn]] void unwhole(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "%s is not whole: %s\n", file.c_str(), why.c_str());
  std::abort();
}

// Every line of a CSV file has the header's fields, and no text field begins
// as a spreadsheet formula does. A name with a new line in it cannot be: lines
// end at a new line wherever they are read.
void check_csv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty() || text.back() != '\n') unwhole(path, "its last line is cut");
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = truv_testing::csv_fields(line);
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = truv_testing::csv_fields(line);
    if (fields.size() != header.size())
      unwhole(path, "a line of " + std::to_string(fields.size()) + " fields: " + line);
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (text_columns.contains(header[i]) && !fields[i].empty() &&
          std::string_view("=+-@\t\r").find(fields[i].front()) != std::string_view::npos)
        unwhole(path, header[i] + " begins as a formula: " + line);
  }
}

// What a session with the exports leaves: each file whole or absent, and no
// temporary file beside them.
void check_exports(bool made) {
  for (const std::string_view name : {page_name, rows_name, hours_name, summary_name, plans_name}) {
    const std::string path = export_path(name);
    if (made != fs::exists(path))
      unwhole(std::string(name), made ? "the run made no file of it" : "a file of it after a failure");
    if (!made) continue;
    if (!pages.contains(name)) {
      check_csv(path);
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!html.starts_with("<!DOCTYPE html>\n") || !html.ends_with("</script>\n</body>\n</html>\n"))
      unwhole(path, "it does not begin and end as a page does");
  }
  if (!made) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(exports_folder()))
    if (entry.path().filename().string().starts_with(".truv-")) unwhole(entry.path(), "a temporary file is left");
}

// Refusals are recognised by their wording on the screen, so these texts must change together with
// the program's messages.
bool refused_or_not_carried_out(std::string_view word, std::string_view written) {
  if (written.find("The command was not carried out") != std::string_view::npos) return true;
  return word != "READ" && written.find("- REENTER") != std::string_view::npos;
}

// Runs the commands one at a time, looking at what each wrote and at the loaded
// data before and after it.
void run_checking_each_command(state::Run& run, const std::ostringstream& screen) {
  state::Snapshot before, after;
  // The loop has no exit of its own: the RunStopped thrown at END or when the input runs out ends
  // it, and the caller catches that.
  while (true) {
    state::take_snapshot(run, before);
    const std::size_t written = screen.view().size();
    const std::string_view word = shell::run_command(run);
    // The view is taken afresh because the command may have made the stream's buffer move; only
    // the length from before is kept.
    if (!refused_or_not_carried_out(word, screen.view().substr(written))) continue;
    state::take_snapshot(run, after);
    if (!state::same_loaded_data(before, after)) {
      std::fprintf(stderr, "a refused command changed the loaded data:\n%s\n",
                   std::string(screen.view().substr(written)).c_str());
      std::abort();
    }
  }
}

int run(std::string_view database, std::string_view commands, bool checked, const Exports* exports) {
  const InWorkFolder in_work_folder;
  std::istringstream keyboard{std::string(commands)};
  std::ostringstream screen;
  textio::Console console{keyboard, screen};
  int status = 0;
  {
    // As the program runs with the report on the screen and the commands typed
    // (the questions of WRITE answered by the same lines), the DATABASE held in memory.
    state::Limits limits;
    if (exports != nullptr) limits.car_limit = exports->car_limit;
    state::Run run{console, limits};
    run.output.attach_console(console);
    run.input.attach_console(console);
    run.console_ends = 2;
    run.keyboard_input = 1;
    run.database.open_text(std::string(database), "area.db");
    if (exports != nullptr) {
      std::error_code error;
      fs::create_directory(exports_folder(), error);
      if (!reports::open_csv(run, export_path(rows_name)) || !reports::open_hourly_csv(run, export_path(hours_name)) ||
          !reports::open_html(run, export_path(page_name)) ||
          !reports::open_html_summary(run, export_path(summary_name)) ||
          !reports::open_plans_csv(run, export_path(plans_name)))
        unwhole(exports_folder(), "an export cannot be opened in it");
      run.baseline_command = 3;
    }
    try {
      database::open_database(run);
      if (checked) run_checking_each_command(run, screen);
      shell::command_loop(run);
    } catch (const textio::RunStopped& stop) {
      status = stop.exit_status;
    }
    if (exports != nullptr) check_exports(reports::complete_exports(run, status));
  }
  clear_work_folder();
  return status;
}

}  // namespace

int run_session(std::string_view database, std::string_view commands) {
  return run(database, commands, false, nullptr);
}

void check_import(const std::vector<std::string>& arguments, const std::string& folder, const std::string& output,
                  const std::vector<std::string>& inputs, bool must_read) {
  std::ostringstream out, err;
  const int status = import_calls::run_import(arguments, out, err);
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  std::set<std::string> expected(inputs.begin(), inputs.end());
  if (status == 0) expected.insert(output);
  if (left != expected) {
    std::fprintf(stderr, "the import (status %d) left other files than its inputs and output:\n", status);
    for (const std::string& name : left) std::fprintf(stderr, "  %s\n", name.c_str());
    std::abort();
  }
  if (status != 0) return;
  const std::string path = folder + "/" + output;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  fs::remove(path);
  if (must_read && run_session(text.str(), "READ\nEND\n") != 0) {
    std::fprintf(stderr, "READ stops on the DATABASE the import wrote:\n%s\nsummary:\n%s\n", text.str().c_str(),
                 out.str().c_str());
    std::abort();
  }
}

int run_checked_session(std::string_view database, std::string_view commands, const Exports* exports) {
  return run(database, commands, true, exports);
}

}  // namespace truv_fuzz
