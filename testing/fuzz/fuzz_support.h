// Shared by the fuzz targets: fuzz data as lines, files in a folder of the
// target's own that is emptied after every run, and a run kept from writing
// anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace truv_fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The folder a session works in: made once, emptied after every run. A session
// works in it only while it runs (the process's own folder is back after it).
const std::string& work_folder();
void clear_work_folder();
std::string write_work_file(std::string_view name, std::string_view text);

// Splits the fuzz data at the first line "%%": a DATABASE, then commands.
struct SessionText {
  std::string database;
  std::string commands;
};
SessionText split_session(std::string_view text);

// The command lines with every '/' taken out: a file name WRITE is given then
// names a file in the work folder, never one elsewhere.
std::string without_paths(std::string_view commands);

// One whole run of the program after its dialogue: the report on the screen (kept
// in a string), commands and the console's answers from `commands`, the DATABASE
// read from `database` in memory. Returns the exit status.
int run_session(std::string_view database, std::string_view commands);

// A session that also writes the pages and the three CSV files (as --html,
// --html-summary, --csv, --hourly-csv and --plans-csv do), its plans compared
// with command 3's (as --baseline 3 asks), with the model's car limit raised to
// car_limit.
struct Exports {
  int car_limit = 60;
};

// The same, command by command: after every command that was refused (a REENTER
// message; READ excepted, which discards the data first) or not carried out,
// the loaded data must be exactly as before it, or the run aborts. With exports,
// when the run ends each file must be whole (a page ends as a page does, every
// CSV line has all its fields and no text field begins as a formula) or, when
// the run said it could not be made, absent, with no temporary file left.
int run_checked_session(std::string_view database, std::string_view commands, const Exports* exports = nullptr);

// `truv import` with the arguments, its new DATABASE named `output` in `folder`,
// which holds only the files named in `inputs` before. A failed import must
// leave nothing behind; a DATABASE written must be read by READ without a stop
// when `must_read` (the figures the import wrote are then to blame), or the run
// aborts. The output is removed after.
void check_import(const std::vector<std::string>& arguments, const std::string& folder, const std::string& output,
                  const std::vector<std::string>& inputs, bool must_read);

}  // namespace truv_fuzz
