// Whole sessions for the tests: a DATABASE, a command file and the keyboard's
// lines go in; the exit status, the report file and the screen come out.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

namespace truv_testing {

struct Session {
  int status = -1;
  std::string report;  // the report file as written, control column included
  std::string screen;  // what the console showed
  std::string directory;  // where the session's files are
};

struct SessionFiles {
  std::string_view database;
  std::string_view commands;
  std::string_view keyboard = {};                // lines typed at the console
  std::vector<std::string> extra_arguments = {};
  bool output_on_screen = false;                 // --output CON instead of a report file
};

Session run_session(const SessionFiles& files);
// The program itself on the given streams, with its options: a terminal when
// the keyboard's lines show on the screen as they are typed.
int run_program(const std::vector<std::string>& arguments, std::istream& keyboard, std::ostream& screen,
                std::ostream& errors, bool terminal = false);

// A fresh run whose report channel is the screen, held in a string.
struct ScreenRun {
  std::istringstream keyboard;
  std::ostringstream out;
  textio::Console console{keyboard, out};
  state::Run run{console};
  ScreenRun() { run.output.attach_console(console); }
  std::string screen() {
    console.finish();
    return out.str();
  }
};

// The exit status of a stopped run, -1 when the action returned.
template <class Action>
int stop_status(Action&& action) {
  try {
    action();
  } catch (const textio::RunStopped& stop) {
    return stop.exit_status;
  }
  return -1;
}

// A run kept in hand after its commands, so a test can look into CURRENT-DATA:
// the DATABASE is opened and the commands run until their input ends.
struct Workbench {
  std::istringstream keyboard;
  std::ostringstream screen;
  textio::Console console{keyboard, screen};
  state::Run run{console};
  int status = -1;  // how the commands stopped: 1 at the end of the command input

  // The report goes to the screen; commands are read from a file, without echo.
  Workbench(std::string_view database, std::string_view commands);
  std::string report();
};
// A fresh, empty folder for one test's files.
std::string new_directory();
// A file of the source tree, by its path from the root.
std::string source_file(std::string_view path);
void write_file(const std::string& path, std::string_view text);
std::string read_file(const std::string& path);

std::vector<std::string> lines_of(std::string_view text);
// The line a command line is echoed as in the report: a blank, then 80 columns.
std::string echo(std::string_view command);
bool contains(std::string_view text, std::string_view part);
int occurrences(std::string_view text, std::string_view part);
// Compares two texts line by line, naming the first line that differs.
void expect_same_lines(std::string_view expected, std::string_view actual);
// Pieces of a report, as a report file holds them (control column included):
// a text blank-filled to a width; the model title and the information block of
// a DATABASE opened with the checks on (and a title, when given); a command as the
// loop writes it (its empty line, its heading, the echo); the lines the loop adds
// after LIST and after DISP; and the end of a command input without END.
std::string padded(std::string_view text, std::size_t width);
std::string opening(std::string_view title = {});
std::string command(std::string_view line);
inline constexpr std::string_view after_list = " \n";
inline constexpr std::string_view after_disp = "\n\n";
inline constexpr std::string_view end_of_input =
    " \n\n Command:\n\n *** The command input has ended without an END command - EXECUTION TERMINATED\n";
// The line after the message of a command that met the car limit, the raise
// limit or the end of the workspace, and was not carried out.
inline constexpr std::string_view not_carried_out =
    "\n *** The command was not carried out: the loaded data are as they were before it.\n";
// The report from the first command on.
std::string from_first_command(const std::string& report);

// Expected report text is written with '|' at the end of each line, so that
// trailing blanks show: the text without the marks (a line without one fails).
std::string marked(std::string_view text);

// Writes of this process beyond this many bytes a file fail with EFBIG, as a full
// disk makes them fail with ENOSPC; for as long as the limit lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  long saved_current_ = 0;
  long saved_most_ = 0;
};

}  // namespace truv_testing
