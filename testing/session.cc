/*
 * Runs the program for tests and builds the text they expect of it. A Session goes through the
 * program's own options with real files and returns the texts it left. A Workbench opens the
 * channels itself, skips the start-up dialogue and keeps its run, so a test can look at the state
 * afterwards. The remaining helpers split, pad and compare report lines, or make writes fail on
 * purpose.
 */
#include "testing/session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/database.h"
#include "shell/shell.h"

namespace truv_testing {

// The process id keeps parallel test processes apart and the counter keeps calls within one apart.
// A folder left by an earlier process with the same id is emptied first.
std::string new_directory() {
  static int counter = 0;
  const std::string path = ::testing::TempDir() + "/truv_session_" + std::to_string(getpid()) + "_" +
                           std::to_string(++counter);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

std::string source_file(std::string_view path) { return read_file(std::string(TRUV_SOURCE_DIR) + "/" + std::string(path)); }

void write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that can't be opened gives an empty string, not a failure.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int run_program(const std::vector<std::string>& arguments, std::istream& keyboard, std::ostream& screen,
                std::ostream& errors, bool terminal) {
  return shell::run_program(arguments, keyboard, screen, errors, terminal);
}

Session run_session(const SessionFiles& files) {
  Session session;
  session.directory = new_directory();
  const std::string database = session.directory + "/area.db";
  const std::string commands = session.directory + "/commands.txt";
  const std::string report = session.directory + "/report.txt";
  write_file(database, files.database);
  write_file(commands, files.commands);
  std::vector<std::string> arguments = {"--output", files.output_on_screen ? "CON" : report, "--input", commands,
                                        "--database", database};
  arguments.insert(arguments.end(), files.extra_arguments.begin(), files.extra_arguments.end());
  std::istringstream keyboard{std::string(files.keyboard)};
  std::ostringstream screen, errors;
  session.status = run_program(arguments, keyboard, screen, errors);
  // The error text is put after the whole screen text, whatever the order in which they were
  // written.
  session.screen = screen.str() + errors.str();
  // With the report on the screen no such file is written, and the session's report stays empty.
  session.report = read_file(report);
  return session;
}

Workbench::Workbench(std::string_view database, std::string_view commands) {
  const std::string directory = new_directory();
  write_file(directory + "/area.db", database);
  write_file(directory + "/commands.txt", commands);
  run.output.attach_console(console);
  // EXPECT lets the constructor go on after a failed opening, so the failure is recorded and the
  // run is still attempted.
  EXPECT_TRUE(run.input.open_existing_file(directory + "/commands.txt"));
  EXPECT_TRUE(run.database.open_existing_file(directory + "/area.db"));
  run.console_ends = 2;
  run.data.reset();
  try {
    database::open_database(run);
    shell::command_loop(run);
  } catch (const textio::RunStopped& stop) {
    status = stop.exit_status;
  }
}

std::string Workbench::report() {
  console.finish();
  return screen.str();
}

// A final newline adds no empty line: "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in{std::string(text)};
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// One leading blank and 80 columns: "END" is followed by 77 blanks, and a command longer than 80
// characters is cut.
std::string echo(std::string_view command) {
  std::string line = " " + std::string(command);
  line.resize(81, ' ');
  return line;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The search resumes one character on, so overlapping matches count: "aa" occurs twice in "aaa".
int occurrences(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reports only the first difference, since one missing line would make all the later ones differ
// too. A text that is shorter shows "<no line>". Whether the last line ends in a newline makes no
// difference.
void expect_same_lines(std::string_view expected, std::string_view actual) {
  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "<no line>";
    const std::string g = i < got.size() ? got[i] : "<no line>";
    if (w != g) {
      ADD_FAILURE() << "line " << i + 1 << " differs\n  expected: '" << w << "'\n    actual: '" << g << "'";
      return;
    }
  }
}

// Text longer than the width is cut to it.
std::string padded(std::string_view text, std::size_t width) {
  std::string line(text);
  line.resize(width, ' ');
  return line;
}

std::string opening(std::string_view title) {
  std::string text = "\n\n\n                          TRUV\n\n\n\n Information about your input DATABASE:\n";
  if (!title.empty()) text += "\n File Name: " + padded(title, 60) + "\n";
  return text + "\n Error checking is ON for READ commands.\n  \n";
}

std::string command(std::string_view line) { return " \n\n Command:\n" + echo(line) + "\n"; }

// A report without a command is returned whole, so a comparison then shows what was written
// instead.
std::string from_first_command(const std::string& report) {
  const std::size_t at = report.find(" \n\n Command:\n");
  return at == std::string::npos ? report : report.substr(at);
}

// The closing '|' makes trailing blanks visible in expected texts: "AB  |" stands for "AB  ". A
// line without it fails the test but still loses its last character.
std::string marked(std::string_view text) {
  std::string plain;
  for (const std::string& line : lines_of(text)) {
    EXPECT_TRUE(!line.empty() && line.back() == '|') << "unmarked line: " << line;
    plain += line.substr(0, line.empty() ? 0 : line.size() - 1) + "\n";
  }
  return plain;
}

// Lowers the limit for every file the process writes until the object is destroyed, so a test can
// meet a write that fails.
FileSizeLimit::FileSizeLimit(long bytes) {
  // Without this the first write past the limit would kill the process by signal; ignored, the
  // write fails with an error instead. The signal stays ignored after the destructor.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  saved_current_ = static_cast<long>(limit.rlim_cur);
  saved_most_ = static_cast<long>(limit.rlim_max);
  // Only the soft limit is lowered. Lowering the hard one too would keep an unprivileged process
  // from raising the limit again in the destructor.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  EXPECT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
}

FileSizeLimit::~FileSizeLimit() {
  const rlimit limit{static_cast<rlim_t>(saved_current_), static_cast<rlim_t>(saved_most_)};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace truv_testing
