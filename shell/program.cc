// The program's main line: options, the start-up dialogue, the command loop and
// its dispatch, and the two smallest commands, HEADR and END.
#include <filesystem>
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
constexpr std::string_view no_answer =
    "/,' *** The keyboard input ended while a question was asked - EXECUTION TERMINATED'";
constexpr std::string_view answer_layout = "50A1";
constexpr std::string_view stop_line = "' Stop - Program terminated.'";

constexpr std::string_view empty_line = "' '";
constexpr std::string_view running = "' Running...',I5,\\";
constexpr std::string_view command_prompt = "/,' Command? ',\\";
constexpr std::string_view command_heading = "/,' Command:'";
constexpr std::string_view invalid_command = "/,' ***Invalid Command - REENTER in UPPER CASE.'";
constexpr std::string_view after_disp = "/";
constexpr std::string_view maximum_size = "/,' Maximum size of CURRENT-DATA was ',I5,' Words',/";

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

// An answer: the first 50 characters of the line typed, without trailing blanks.
std::string trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string ask(Run& run, textio::Channel& keyboard, std::string_view question) {
  textio::write_lines(run.console, question);
  const textio::Record answer = textio::read_record(keyboard, answer_layout);
  if (answer.status != textio::Record::Status::ok) {
    textio::write_lines(run.console, no_answer);
    textio::stop_run(1);
  }
  return trimmed(answer.values[0].text());
}

// "CON" is the console; "con" too, with a reminder to type in upper case.
bool names_console(Run& run, const std::string& answer) {
  if (answer == "CON") return true;
  if (answer == "con") {
    textio::write_lines(run.console, upper_case_reminder);
    return true;
  }
  return false;
}

void open_output(Run& run, textio::Channel& keyboard, const Options& options) {
  while (true) {
    const std::string answer = options.output ? *options.output : ask(run, keyboard, output_question);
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

void open_input(Run& run, textio::Channel& keyboard, const Options& options) {
  while (true) {
    const std::string answer = options.input ? *options.input : ask(run, keyboard, input_question);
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

void open_database_file(Run& run, textio::Channel& keyboard, const Options& options) {
  while (true) {
    const std::string answer = options.database ? *options.database : ask(run, keyboard, database_question);
    std::error_code error;
    if (!answer.empty() && std::filesystem::exists(answer, error) && !error &&
        run.database.open_existing_file(answer))
      return;
    if (options.database) textio::stop_run(2);
  }
}

void headr_command(Run& run) {
  // The 60 characters right after the word HEADR, as typed; beyond column 80 blanks.
  std::string name(60, ' ');
  for (int i = 0; i < 60; ++i) {
    const int c = run.line.scan_position + i;
    if (c >= 1 && c <= 80) name[static_cast<std::size_t>(i)] = run.line.columns[static_cast<std::size_t>(c)];
  }
  run.run_name = name;
  run.run_name_set = 1;
}

void end_command(Run& run) {
  textio::write_lines(run.output, maximum_size, {run.data.maximum_used()});
  textio::stop_run(0);
}

using Handler = void (*)(Run&);

// The command words in keyword order; a command's number is its position.
// ALOC, ADD, MEET, SET and WRITE have no handler in this build: they are
// recognised as commands and the rest of their line is not read.
struct Command {
  std::string_view word;
  Handler handler;
};
constexpr std::array<Command, 10> command_table = {{
    {"ADD", nullptr},
    {"ALOC", nullptr},
    {"DISP", reports::disp_command},
    {"END", end_command},
    {"HEADR", headr_command},
    {"LIST", reports::list_command},
    {"MEET", nullptr},
    {"READ", database::read_command},
    {"SET", nullptr},
    {"WRITE", nullptr},
}};
constexpr int disp_number = 3;
constexpr int list_number = 6;

}  // namespace

void command_loop(Run& run) {
  run.command_count = 0;
  while (true) {
    const int remembered_scratch = run.data.scratch_base();
    textio::write_lines(run.output, empty_line);
    ++run.command_count;
    if (run.console_ends == 0) textio::write_lines(run.console, running, {run.command_count});
    if (run.keyboard_input == 1) textio::write_lines(run.console, command_prompt);
    if (run.console_ends < 2) textio::write_lines(run.output, command_heading);
    const Item item = next_item(run, ItemType::end_item);
    if (item.type != ItemType::command_item) {
      textio::write_lines(run.output, invalid_command);
      run.data.put_back_scratch(remembered_scratch);
      continue;
    }
    const int number = item.result1 - run.keywords.kind_start[command_kind];
    const Command& command = command_table[static_cast<std::size_t>(number - 1)];
    if (command.handler != nullptr) command.handler(run);
    if (number == disp_number && run.console_ends < 2) textio::write_lines(run.output, after_disp);
    if (number == list_number && run.console_ends < 2) textio::write_lines(run.output, empty_line);
  }
}

namespace {

void start_and_loop(Run& run, const Options& options) {
  textio::Channel keyboard(5);
  keyboard.attach_console(run.console);
  textio::write_lines(run.console, banner);
  open_output(run, keyboard, options);
  open_input(run, keyboard, options);
  open_database_file(run, keyboard, options);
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
    Run run(console);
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
