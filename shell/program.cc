// The program: its options, the start-up dialogue and the run of the command loop.
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <new>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>

#include <CLI/CLI.hpp>

#include "database/database.h"
#include "import/import.h"
#include "model/queueing.h"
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
// The last line of a report file when a signal cuts the run, with the signal's name.
constexpr std::string_view cut_by_signal = "' *** The run was cut by the signal ',A,' - EXECUTION TERMINATED'";
constexpr std::string_view out_of_memory =
    "/,' *** The program ran out of memory: the run cannot go on - EXECUTION TERMINATED'";

constexpr std::string_view description =
    "TRUV, an interactive planning model for deploying police patrol cars.\n"
    "Without options it asks where the report goes, where commands come from and\n"
    "which DATABASE to open; each option answers its question for scripted runs.\n"
    "Exit status: 0 after END, 1 after a stop on an error, 2 for unusable options.\n"
    "truv import makes a DATABASE from a dispatch system's calls: truv import --help.";

struct Options {
  std::optional<std::string> output;
  std::optional<std::string> input;
  std::optional<std::string> database;
  std::optional<std::string> csv;
  std::optional<std::string> html;
  std::optional<std::string> hourly_csv;
  std::optional<std::string> html_summary;
  std::optional<std::string> plans_csv;
  std::optional<int> baseline;
  bool csv_text_as_is = false;
  state::Limits limits;
};

// The files beside the report that options name, in the order they are checked
// and made: what the messages call each, its option and what makes it.
struct ExportFile {
  std::string_view what;
  std::optional<std::string> Options::*name;
  bool (*open)(state::Run& run, const std::string& path);
};
constexpr std::array<ExportFile, 5> export_files = {{
    {"CSV file", &Options::csv, reports::open_csv},
    {"HTML file", &Options::html, reports::open_html},
    {"hourly CSV file", &Options::hourly_csv, reports::open_hourly_csv},
    {"HTML summary file", &Options::html_summary, reports::open_html_summary},
    {"plans CSV file", &Options::plans_csv, reports::open_plans_csv},
}};

// "CON" is the console; "con" too, with a reminder to type in upper case.
bool names_console(state::Run& run, const std::string& answer) {
  if (answer == "CON") return true;
  if (answer == "con") {
    textio::write_lines(run.console, upper_case_reminder);
    return true;
  }
  return false;
}

// A file an option names that cannot be opened after all (it was checked before
// the dialogue, but the file system may have changed since): the run stops with
// status 2 and says which file and why, on the error stream.
[[noreturn]] void unusable_option_file(std::ostream& err, const std::string& what) {
  err << "truv: " << what << "\n";
  textio::stop_run(2);
}

void open_output(state::Run& run, const Options& options, std::ostream& err) {
  while (true) {
    const std::string answer = options.output ? *options.output : state::ask(run, output_question);
    run.console_ends = 0;
    if (names_console(run, answer)) {
      run.console_ends = 1;
      run.output.attach_console(run.console);
      return;
    }
    if (textio::create_new_file_cut_on_signal(run.output, answer, cut_by_signal)) return;
    if (options.output) unusable_option_file(err, "the report file " + answer + " cannot be created");
  }
}

void open_input(state::Run& run, const Options& options, std::ostream& err) {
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
    if (options.input) unusable_option_file(err, "the command file " + answer + " cannot be opened");
  }
}

void open_database_file(state::Run& run, const Options& options, std::ostream& err) {
  while (true) {
    const std::string answer = options.database ? *options.database : state::ask(run, database_question);
    std::error_code error;
    if (!answer.empty() && std::filesystem::exists(answer, error) && !error &&
        run.database.open_existing_file(answer))
      return;
    if (options.database) unusable_option_file(err, "the DATABASE file " + answer + " cannot be opened");
  }
}

// A file an option names that cannot be made after all: nothing is left behind,
// as the files this run made (the report; the exports, staged, have no name yet)
// hold no command's lines yet.
[[noreturn]] void unmade_option_file(state::Run& run, std::ostream& err, const std::string& what) {
  for (textio::Channel* staged :
       {&run.csv, &run.hourly_csv, &run.html, &run.page_body, &run.html_summary, &run.plans_csv})
    staged->close();
  if (run.output.is_open() && !run.output.is_console()) {
    const std::string name = run.output.name();
    run.output.close();
    std::error_code error;
    std::filesystem::remove(name, error);
  }
  unusable_option_file(err, what);
}

void start_and_loop(state::Run& run, const Options& options, std::ostream& err) {
  textio::write_lines(run.console, banner);
  open_output(run, options, err);
  open_input(run, options, err);
  open_database_file(run, options, err);
  run.csv_text_as_is = options.csv_text_as_is;
  for (const ExportFile& file : export_files)
    if (const std::optional<std::string>& name = options.*file.name; name && !file.open(run, *name))
      unmade_option_file(run, err, "the " + std::string(file.what) + " " + *name + " cannot be created");
  run.baseline_command = options.baseline.value_or(0);
  run.data.reset();
  database::open_database(run);
  // At the keyboard Ctrl-C ends the command under way, or clears the line at the
  // prompt; with commands from a file it ends the run, as it always has.
  std::optional<textio::InterruptCatcher> interrupts;
  if (run.keyboard_input == 1) interrupts.emplace();
  command_loop(run);
}

bool is_console(const std::string& name) { return name == "CON" || name == "con"; }

// Why a new file of this name cannot be made, if it cannot: it exists (a file is
// never overwritten), or its folder is missing or cannot be written.
std::optional<std::string> cannot_create(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(name, error)) return "exists; it is never overwritten";
  fs::path folder = fs::path(name).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, error)) return "cannot be created: its folder " + folder.string() + " does not exist";
  if (access(folder.c_str(), W_OK) != 0) return "cannot be created: its folder " + folder.string() + " cannot be written";
  return std::nullopt;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::path one = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  const std::filesystem::path two = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  return one == two;
}

// Every file an option names is checked before any file is made, so that a script
// never meets a question and a refused run leaves nothing behind.
std::optional<std::string> check_options(const Options& options) {
  std::error_code error;
  if (options.output && !is_console(*options.output)) {
    if (options.output->empty()) return "the report file name is empty";
    if (const auto why = cannot_create(*options.output)) return "the report file " + *options.output + " " + *why;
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
  // The files beside the report, each checked against the report and those before it.
  for (std::size_t i = 0; i < export_files.size(); ++i) {
    const std::optional<std::string>& option = options.*export_files[i].name;
    if (!option) continue;
    const std::string& name = *option;
    const std::string what = "the " + std::string(export_files[i].what);
    if (name.empty()) return what + " name is empty";
    if (const auto why = cannot_create(name)) return what + " " + name + " " + *why;
    if (options.output && !is_console(*options.output) && same_file(name, *options.output))
      return what + " " + name + " is the report file; they must be two files";
    for (std::size_t j = 0; j < i; ++j)
      if (const std::optional<std::string>& before = options.*export_files[j].name; before && same_file(name, *before))
        return what + " " + name + " is the " + std::string(export_files[j].what) + "; they must be two files";
  }
  if (options.baseline && !options.html && !options.html_summary && !options.plans_csv)
    return "--baseline names the plan the others are compared with: it needs --html, --html-summary or --plans-csv";
  return std::nullopt;
}

// The report, a CSV file or the page that could not take what was written is no
// success, and is said on the error stream too.
int unwritten_status(const state::Run& run, std::ostream& err, int status) {
  const std::string unwritten = state::unwritten_file(run);
  if (unwritten.empty()) return status;
  err << "truv:" << unwritten << "\n";
  return status == 0 ? 1 : status;
}

// An allocation that fails ends the run as an orderly stop, with its message on
// the screen and in the report: never an abort that loses the report's tail.
int out_of_memory_stop(state::Run& run) {
  textio::write_lines(run.console, out_of_memory);
  if (!run.output.is_console()) textio::write_lines(run.output, out_of_memory);
  return 1;
}

// The run from the dialogue to its stop, and what every stop does: whatever
// stopped the run, the report's lines go out, and the page and the CSV files are
// completed from what the commands showed and take their names.
int run_session(textio::Console& console, const Options& options, std::ostream& err) {
  std::optional<state::Run> run;
  int status = 0;
  try {
    run.emplace(console, options.limits);
    start_and_loop(*run, options, err);
  } catch (const textio::RunStopped& stop) {
    status = stop.exit_status;
  } catch (const std::bad_alloc&) {
    if (!run) {
      textio::write_lines(console, out_of_memory);
      return 1;
    }
    status = out_of_memory_stop(*run);
  }
  try {
    run->output.flush();
    if (!reports::complete_exports(*run, status) && status == 0) status = 1;
  } catch (const std::bad_alloc&) {
    status = out_of_memory_stop(*run);
  }
  return unwritten_status(*run, err, status);
}

}  // namespace

int run_program(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive) {
  // The import of calls is a tool of its own beside the session.
  if (!arguments.empty() && arguments.front() == "import") return import_calls::run_import(arguments.subspan(1), out, err);
  Options options;
  CLI::App app{std::string(description), "truv"};
  app.set_version_flag("--version", std::string("truv ") + TRUV_VERSION);
  app.add_option("--output", options.output, "the report: a new file (never an existing one), or CON the screen")
      ->type_name("FILE|CON");
  app.add_option("--input", options.input, "the commands: a command file, or CON the keyboard")->type_name("FILE|CON");
  app.add_option("--database", options.database, "the DATABASE file to open")->type_name("FILE");
  app.add_option("--csv", options.csv,
                 "also write every value DISP prints to FILE as CSV, a line per value (a new file)")
      ->type_name("FILE");
  app.add_option("--html", options.html,
                 "also write a page of every LIST and DISP, their tables and hourly charts, and of BEST's "
                 "curves, to FILE "
                 "(a new file, which appears when the run ends)")
      ->type_name("FILE");
  app.add_option("--hourly-csv", options.hourly_csv,
                 "also write every hour of every precinct-day DISP shows to FILE as CSV, a line per hour "
                 "(a new file)")
      ->type_name("FILE");
  app.add_option("--html-summary", options.html_summary,
                 "also write a short page of the plans to FILE: the contents of the run, the table of the plans "
                 "and the comparison of the DISPs, without each precinct-day's tables and charts (a new file)")
      ->type_name("FILE");
  app.add_option("--plans-csv", options.plans_csv,
                 "also write the table of the plans to FILE as CSV, a line per DISP that printed a table "
                 "(a new file)")
      ->type_name("FILE");
  app.add_option("--baseline", options.baseline,
                 "compare the plans with the DISP of command number N (the N of \"Command N\" on the pages and "
                 "the command column of the CSV files) rather than with the first DISP")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()))
      ->type_name("N");
  app.add_flag("--csv-text-as-is", options.csv_text_as_is,
               "write the CSV files' text fields as they are, without the ' put before one that begins as a "
               "spreadsheet formula does (=, +, -, @, a tab or a carriage return)");
  app.add_option("--workspace-words", options.limits.workspace_words,
                 "main words of the workspace CURRENT-DATA, 30000 to 50000000 (the program's own size is 30000)")
      ->check(CLI::Range(workspace::current_data_size, 50000000))
      ->type_name("N");
  app.add_option("--car-limit", options.limits.car_limit,
                 "evaluations must stay below this many cars, 29 to 1000 (the program's own limit is 29)")
      ->check(CLI::Range(model::default_car_limit, model::most_car_limit))
      ->type_name("N");
  try {
    // The parser takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "truv: " << error.what() << "\n" << "Run with --help for the options.\n";
    return 2;
  }
  if (std::optional<std::string> problem = check_options(options)) {
    err << "truv: " << *problem << "\n";
    return 2;
  }
  // A file-size limit makes a write fail (EFBIG), which the run says as it says a
  // full disk, rather than end the program in the middle of a line.
  std::signal(SIGXFSZ, SIG_IGN);

  textio::Console console(in, out, interactive);
  int status = run_session(console, options, err);
  console.finish();
  textio::write_lines(console, stop_line);
  console.finish();
  // The screen itself may be a file or a pipe that could not take the lines.
  if (!out) {
    err << "truv: the screen output could not be written whole\n";
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace shell
