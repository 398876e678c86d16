#include "testing/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "database/database.h"
#include "import/import.h"
#include "shell/shell.h"
#include "state/state.h"

namespace truv_fuzz {

namespace fs = std::filesystem;

const std::string& work_folder() {
  static const std::string folder = [] {
    const fs::path path = fs::temp_directory_path() / ("truv_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(path);
    // Relative names (WRITE's new files) land here.
    fs::current_path(path);
    return path.string();
  }();
  return folder;
}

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

bool refused_or_not_carried_out(std::string_view word, std::string_view written) {
  if (written.find("The command was not carried out") != std::string_view::npos) return true;
  return word != "READ" && written.find("- REENTER") != std::string_view::npos;
}

// Runs the commands one at a time, looking at what each wrote and at the loaded
// data before and after it.
void run_checking_each_command(state::Run& run, const std::ostringstream& screen) {
  state::Snapshot before, after;
  while (true) {
    state::take_snapshot(run, before);
    const std::size_t written = screen.view().size();
    const std::string_view word = shell::run_command(run);
    if (!refused_or_not_carried_out(word, screen.view().substr(written))) continue;
    state::take_snapshot(run, after);
    if (!state::same_loaded_data(before, after)) {
      std::fprintf(stderr, "a refused command changed the loaded data:\n%s\n",
                   std::string(screen.view().substr(written)).c_str());
      std::abort();
    }
  }
}

int run(std::string_view database, std::string_view commands, bool checked) {
  work_folder();
  std::istringstream keyboard{std::string(commands)};
  std::ostringstream screen;
  textio::Console console{keyboard, screen};
  int status = 0;
  {
    // As the program runs with the report on the screen and the commands typed
    // (the questions of WRITE answered by the same lines), the DATABASE held in memory.
    state::Run run{console};
    run.output.attach_console(console);
    run.input.attach_console(console);
    run.console_ends = 2;
    run.keyboard_input = 1;
    run.database.open_text(std::string(database), "area.db");
    try {
      database::open_database(run);
      if (checked) run_checking_each_command(run, screen);
      shell::command_loop(run);
    } catch (const textio::RunStopped& stop) {
      status = stop.exit_status;
    }
  }
  clear_work_folder();
  return status;
}

}  // namespace

int run_session(std::string_view database, std::string_view commands) { return run(database, commands, false); }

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

int run_checked_session(std::string_view database, std::string_view commands) {
  return run(database, commands, true);
}

}  // namespace truv_fuzz
