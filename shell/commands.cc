// The command loop and its dispatch, and the two smallest commands, HEADR and END.
#include <array>
#include <string>
#include <string_view>

#include "database/database.h"
#include "deployment/deployment.h"
#include "reports/reports.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view empty_line = "' '";
constexpr std::string_view running = "' Running...',I5,\\";
constexpr std::string_view command_prompt = "/,' Command? ',\\";
constexpr std::string_view command_heading = "/,' Command:'";
constexpr std::string_view invalid_command = "/,' ***Invalid Command - REENTER in UPPER CASE.'";
constexpr std::string_view maximum_size = "/,' Maximum size of CURRENT-DATA was ',I5,' Words',/";

// Written on the report after DISP and after LIST, unless both ends are the console.
constexpr std::string_view after_disp = "/";
constexpr std::string_view after_list = "' '";

void headr_command(state::Run& run) {
  // The 60 characters right after the word HEADR, as typed; beyond column 80 blanks.
  std::string name(60, ' ');
  for (int i = 0; i < 60; ++i) {
    const int c = run.line.scan_position + i;
    if (c >= 1 && c <= language::line_columns)
      name[static_cast<std::size_t>(i)] = run.line.columns[static_cast<std::size_t>(c)];
  }
  run.run_name = name;
  run.run_name_set = 1;
}

void end_command(state::Run& run) {
  // A workspace larger than the program's own has its figure in a field wide enough for it.
  const std::size_t digits = std::to_string(run.data.size()).size();
  const std::string layout = digits <= 5 ? std::string(maximum_size)
                                         : "/,' Maximum size of CURRENT-DATA was ',I" + std::to_string(digits) +
                                               ",' Words',/";
  textio::write_lines(run.output, layout, {run.data.maximum_used()});
  textio::stop_run(0);
}

// What differs between commands: the handler (the ALOC/ADD handler with its
// mode) and the layout written after it. A handler reads the rest of its line
// itself and may return anywhere: the dispatch gives back its scratch storage.
struct Command {
  std::string_view word;
  void (*handler)(state::Run&) = nullptr;
  void (*mode_handler)(state::Run&, int mode) = nullptr;
  int mode = 0;
  std::string_view after = {};
};

// The command words in keyword order; a command's number is its position.
constexpr std::array<Command, language::kind_sizes[language::command_kind - 1]> command_table = {{
    {"ADD", nullptr, deployment::aloc_add_command, 2},
    {"ALOC", nullptr, deployment::aloc_add_command, 0},
    {"DISP", reports::disp_command, nullptr, 0, after_disp},
    {"END", end_command},
    {"HEADR", headr_command},
    {"LIST", reports::list_command, nullptr, 0, after_list},
    {"MEET", deployment::meet_command},
    {"READ", database::read_command},
    {"SET", deployment::set_command},
    {"WRITE", database::write_command},
}};

constexpr bool table_follows_the_keywords() {
  for (std::size_t i = 0; i < command_table.size(); ++i)
    if (command_table[i].word != language::keyword_texts[language::kind_start(language::command_kind) + i])
      return false;
  return true;
}
static_assert(table_follows_the_keywords(), "the command table lists the command keywords in keyword order");

void dispatch(state::Run& run, const Command& command) {
  const int remembered_scratch = run.data.scratch_base();
  if (command.mode_handler != nullptr) command.mode_handler(run, command.mode);
  else if (command.handler != nullptr) command.handler(run);
  // The lists of a command live exactly as long as the command.
  run.data.put_back_scratch(remembered_scratch);
  reports::note_command(run, command.word);
  if (!command.after.empty() && run.console_ends < 2) textio::write_lines(run.output, command.after);
  // A command's lines reach the files when it ends, whole.
  run.output.flush();
  run.csv.flush();
  state::stop_if_a_file_is_unwritten(run);
}

}  // namespace

void command_loop(state::Run& run) {
  run.command_count = 0;
  while (true) {
    const int remembered_scratch = run.data.scratch_base();
    textio::write_lines(run.output, empty_line);
    ++run.command_count;
    if (run.console_ends == 0) textio::write_lines(run.console, running, {run.command_count});
    if (run.keyboard_input == 1) textio::write_lines(run.console, command_prompt);
    if (run.console_ends < 2) textio::write_lines(run.output, command_heading);
    const language::Item item = language::next_item(run.reader, language::ItemType::end_item);
    if (item.type != language::ItemType::command_item) {
      textio::write_lines(run.output, invalid_command);
      run.data.put_back_scratch(remembered_scratch);
      continue;
    }
    const int number = item.result1 - run.keywords.kind_start[language::command_kind];
    dispatch(run, command_table[static_cast<std::size_t>(number - 1)]);
  }
}

}  // namespace shell
