// The program: its options, the start-up dialogue and the run of the command loop.
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "database/database.h"
#include "reports/reports.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view banner =
    "/,/,/,20X,'TRUV FOR THE PC',/,62X,'Ver. 85-3bL 07/88',/,/,12X,"
    "'Enter all requested information in UPPER CASE letters',/";
constexpr std::string_view output_question = "' Where do you want program output (CON=screen) ? ',\\";
constexpr std::string_view input_question = "/,' Where is program input coming from (CON=keyboard) ? ',\\";
constexpr std::string_view database_question = "/,' Name of DATABASE file? ',\\";
constexpr std::string_view upper_case_reminder = "/,' OKAY.  BUT CHANGE TO UPPER CASE LETTERS.',/";
constexpr std::string_view stop_line = "' Stop - Program terminated.'";

constexpr std::string_view usage =
    "Usage: truv [--output FILE|CON] [--input FILE|CON] [--database FILE] [--csv FILE]\n"
    "\n"
    "TRUV, an interactive planning model for deploying police patrol cars.\n"
    "Without options it asks where the report goes, where commands come from and\n"
    "which DATABASE to open. Each option answers its question for scripted runs:\n"
    "  --output FILE|CON  the report: a new file (never an existing one), or CON the screen\n"
    "  --input FILE|CON   the commands: a command file, or CON the keyboard\n"
    "  --database FILE    the DATABASE file to open\n"
    "  --csv FILE         also write every row DISP prints to FILE as CSV (a new file)\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 after END, 1 after a stop on an error, 2 for unusable options.\n";

struct Options {
  std::optional<std::string> output;
  std::optional<std::string> input;
  std::optional<std::string> database;
  std::optional<std::string> csv;
};

// "CON" is the console; "con" too, with a reminder to type in upper case.
bool names_console(state::Run& run, const std::string& answer) {
  if (answer == "CON") return true;
  if (answer == "con") {
    textio::write_lines(run.console, upper_case_reminder);
    return true;
  }
  return false;
}

void open_output(state::Run& run, const Options& options) {
  while (true) {
    const std::string answer = options.output ? *options.output : state::ask(run, output_question);
    run.console_ends = 0;
    if (names_console(run, answer)) {
      run.console_ends = 1;
      run.output.attach_console(run.console);
      return;
    }
    if (run.output.create_new_file(answer)) return;
    if (options.output) textio::stop_run(2);  // checked before the dialogue began
  }
}

void open_input(state::Run& run, const Options& options) {
  while (true) {
    const std::string answer = options.input ? *options.input : state::ask(run, input_question);
    run.keyboard_input = 0;
    if (names_console(run, answer)) {
      run.input.attach_console(run.console);
      run.console_ends += 1;
      run.keyboard_input = 1;
      return;
    }
    if (run.input.open_existing_file(answer)) return;
    if (options.input) textio::stop_run(2);
  }
}

void open_database_file(state::Run& run, const Options& options) {
  while (true) {
    const std::string answer = options.database ? *options.database : state::ask(run, database_question);
    std::error_code error;
    if (!answer.empty() && std::filesystem::exists(answer, error) && !error &&
        run.database.open_existing_file(answer))
      return;
    if (options.database) textio::stop_run(2);
  }
}

void start_and_loop(state::Run& run, const Options& options) {
  textio::write_lines(run.console, banner);
  open_output(run, options);
  open_input(run, options);
  open_database_file(run, options);
  if (options.csv && !reports::open_csv(run, *options.csv)) textio::stop_run(2);
  run.data.reset();
  database::open_database(run);
  command_loop(run);
}

// Options are checked before the dialogue, so that a script never meets a question.
std::optional<std::string> check_options(const Options& options) {
  std::error_code error;
  auto is_console = [](const std::string& name) { return name == "CON" || name == "con"; };
  if (options.output && !is_console(*options.output)) {
    if (options.output->empty()) return "the report file name is empty";
    if (std::filesystem::exists(*options.output, error)) return "the report file " + *options.output + " exists; it is never overwritten";
  }
  if (options.input && !is_console(*options.input)) {
    std::ifstream probe(*options.input);
    if (!probe.is_open() || std::filesystem::is_directory(*options.input, error))
      return "the command file " + *options.input + " cannot be opened";
  }
  if (options.database) {
    std::ifstream probe(*options.database);
    if (!std::filesystem::exists(*options.database, error) || !probe.is_open() ||
        std::filesystem::is_directory(*options.database, error))
      return "the DATABASE file " + *options.database + " does not exist or cannot be opened";
  }
  if (options.csv) {
    if (options.csv->empty()) return "the CSV file name is empty";
    if (std::filesystem::exists(*options.csv, error))
      return "the CSV file " + *options.csv + " exists; it is never overwritten";
  }
  return std::nullopt;
}

}  // namespace

int run_program(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      out << usage;
      return 0;
    }
    if (a == "--version") {
      out << "truv " << TRUV_VERSION << "\n";
      return 0;
    }
    std::optional<std::string>* target = a == "--output"     ? &options.output
                                         : a == "--input"    ? &options.input
                                         : a == "--database" ? &options.database
                                         : a == "--csv"      ? &options.csv
                                                             : nullptr;
    if (target == nullptr || i + 1 >= arguments.size()) {
      err << "truv: " << (target == nullptr ? "unknown option " + a : "missing file name after " + a) << "\n" << usage;
      return 2;
    }
    *target = arguments[++i];
  }
  if (std::optional<std::string> problem = check_options(options)) {
    err << "truv: " << *problem << "\n";
    return 2;
  }

  textio::Console console(in, out, interactive);
  int status = 0;
  {
    state::Run run(console);
    try {
      start_and_loop(run, options);
    } catch (const textio::RunStopped& stop) {
      status = stop.exit_status;
    }
  }
  console.finish();
  textio::write_lines(console, stop_line);
  console.finish();
  return status;
}

}  // namespace shell
