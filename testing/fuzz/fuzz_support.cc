#include "testing/fuzz/fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/database.h"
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

int run_session(std::string_view database, std::string_view commands) {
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
      shell::command_loop(run);
    } catch (const textio::RunStopped& stop) {
      status = stop.exit_status;
    }
  }
  clear_work_folder();
  return status;
}

}  // namespace truv_fuzz
