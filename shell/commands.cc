// The command loop and its dispatch, the two smallest commands, HEADR and END,
// and UNDO.
#include <array>
#include <string>
#include <string_view>

#include "database/database.h"
#include "deployment/deployment.h"
#include "reports/reports.h"
#include "shell/help.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view empty_line = "' '";
constexpr std::string_view running = "' Running...',I5,\\";
constexpr std::string_view command_prompt = "/,' Command? ',\\";
constexpr std::string_view command_heading = "/,' Command:'";
constexpr std::string_view invalid_command = "/,' ***Invalid Command - REENTER in UPPER CASE.'";
constexpr std::string_view maximum_size = "/,' Maximum size of CURRENT-DATA was ',I5,' Words',/";

// After the message of the car limit, the raise limit or the end of the workspace.
constexpr std::string_view not_carried_out =
    "/,' *** The command was not carried out: the loaded data are as they were before it.'";
constexpr std::string_view undone = "/,' *** UNDO: the loaded data are as they were before command ',I0,', ',A";
constexpr std::string_view nothing_to_undo = "/,' *** Nothing to undo - REENTER.'";
constexpr std::string_view words_after_undo = "/,' *** Nothing may follow UNDO - REENTER.'";
constexpr std::string_view run_name_too_long =
    "/,' *** A run name has at most 60 characters: ',A,' does not fit - REENTER.'";
// After the message of the command Ctrl-C ended.
constexpr std::string_view interrupted = "/,' *** The command was interrupted (Ctrl-C).'";

// Written on the report after DISP and after LIST, unless both ends are the console.
constexpr std::string_view after_disp = "/";
constexpr std::string_view after_list = "' '";

constexpr int run_name_columns = 60;

void headr_command(state::Run& run) {
  // The 60 characters right after the word HEADR, as typed; beyond column 80 blanks.
  std::string name(run_name_columns, ' ');
  std::string rest;
  for (int i = 0; run.line.scan_position + i <= language::line_columns; ++i) {
    const int c = run.line.scan_position + i;
    if (c < 1) continue;
    const char typed = run.line.columns[static_cast<std::size_t>(c)];
    if (i < run_name_columns) name[static_cast<std::size_t>(i)] = typed;
    else rest += typed;
  }
  // What does not fit would be dropped: the name is refused instead.
  if (const std::size_t first = rest.find_first_not_of(' '); first != std::string::npos) {
    rest.erase(rest.find_last_not_of(' ') + 1);
    textio::write_lines(run.output, run_name_too_long, {rest.substr(first)});
    return;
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

// UNDO: the loaded data back to how they stood before the last command that
// changed them, and the step forgotten. Nothing else of the run goes back: the
// run name, the report, files written, the command count.
void undo_command(state::Run& run) {
  const language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type != language::ItemType::end_item) {
    if (item.type != language::ItemType::error_item) textio::write_lines(run.output, words_after_undo);
    return;
  }
  if (run.undo_history.empty()) {
    textio::write_lines(run.output, nothing_to_undo);
    return;
  }
  const state::UndoStep step = std::move(run.undo_history.back());
  run.undo_history.pop_back();
  state::restore_snapshot(run, step.before);
  textio::write_lines(run.output, undone, {step.command, step.line});
}

// What differs between commands: the handler (the ALOC/ADD handler with its
// mode) and the layout written after it. A handler reads the rest of its line
// itself and may return anywhere: the dispatch gives back its scratch storage.
// changes_data: a command whose changes to the loaded data UNDO takes back.
struct Command {
  std::string_view word;
  void (*handler)(state::Run&) = nullptr;
  void (*mode_handler)(state::Run&, int mode) = nullptr;
  int mode = 0;
  std::string_view after = {};
  bool changes_data = false;
};

// The command words in keyword order; a command's number is its position.
constexpr std::array<Command, language::kind_sizes[language::command_kind - 1]> command_table = {{
    {.word = "ADD", .mode_handler = deployment::aloc_add_command, .mode = 2, .changes_data = true},
    {.word = "ALOC", .mode_handler = deployment::aloc_add_command, .mode = 0, .changes_data = true},
    {.word = "BEST", .handler = deployment::best_command, .changes_data = true},
    {.word = "DISP", .handler = reports::disp_command, .after = after_disp},
    {.word = "END", .handler = end_command},
    {.word = "HEADR", .handler = headr_command},
    {.word = "HELP", .handler = help_command},
    {.word = "LIST", .handler = reports::list_command, .after = after_list},
    {.word = "MEET", .handler = deployment::meet_command, .changes_data = true},
    {.word = "READ", .handler = database::read_command, .changes_data = true},
    {.word = "SET", .handler = deployment::set_command, .changes_data = true},
    {.word = "TARGET", .handler = deployment::target_command, .changes_data = true},
    {.word = "UNDO", .handler = undo_command},
    {.word = "WRITE", .handler = database::write_command},
}};

constexpr bool table_follows_the_keywords() {
  for (std::size_t i = 0; i < command_table.size(); ++i)
    if (command_table[i].word != language::keyword_texts[language::kind_start(language::command_kind) + i])
      return false;
  return true;
}
static_assert(table_follows_the_keywords(), "the command table lists the command keywords in keyword order");

// A command's lines reach the files when it ends, whole.
void finish_command(state::Run& run) {
  run.output.flush();
  run.csv.flush();
  run.page_body.flush();
  state::stop_if_a_file_is_unwritten(run);
}

// before: the loaded data as they stood when the command began.
void dispatch(state::Run& run, const Command& command, state::Snapshot& before) {
  const int remembered_scratch = run.data.scratch_base();
  if (command.mode_handler != nullptr) command.mode_handler(run, command.mode);
  else if (command.handler != nullptr) command.handler(run);
  // Ctrl-C that came while the command changed the data, after its last safe
  // point: the changes are taken back all the same.
  if (command.changes_data) textio::abandon_if_interrupted();
  // The lists of a command live exactly as long as the command.
  run.data.put_back_scratch(remembered_scratch);
  reports::note_command(run, command.word);
  if (command.changes_data) {
    // A command that was refused changed nothing, and leaves nothing to undo.
    state::Snapshot after;
    state::take_snapshot(run, after);
    if (!state::same_loaded_data(before, after))
      // The command's lines as typed, the ones it continued on included.
      state::remember_for_undo(run, {run.command_count, run.line.command_text, std::move(before)});
  }
  if (!command.after.empty() && run.console_ends < 2) textio::write_lines(run.output, command.after);
  finish_command(run);
}

// One pass of the loop: a command line read and its command carried out.
std::string_view read_and_dispatch(state::Run& run, state::Snapshot& before) {
  const int remembered_scratch = run.data.scratch_base();
  textio::write_lines(run.output, empty_line);
  ++run.command_count;
  if (run.console_ends == 0) textio::write_lines(run.console, running, {run.command_count});
  if (run.keyboard_input == 1) textio::write_lines(run.console, command_prompt);
  if (run.console_ends < 2) textio::write_lines(run.output, command_heading);
  // Ctrl-C at the prompt clears the line typed and asks again.
  run.console.set_interrupt_asks_again(true);
  const language::Item item = language::next_item(run.reader, language::ItemType::end_item);
  run.console.set_interrupt_asks_again(false);
  if (item.type != language::ItemType::command_item) {
    textio::write_lines(run.output, invalid_command);
    run.data.put_back_scratch(remembered_scratch);
    return {};
  }
  const int number = item.result1 - run.keywords.kind_start[language::command_kind];
  const Command& command = command_table[static_cast<std::size_t>(number - 1)];
  dispatch(run, command, before);
  return command.word;
}

}  // namespace

// A command is carried out whole or not at all: one that meets the car limit,
// the raise limit or the end of the workspace (a CommandAbandoned) gets the
// loaded data back as they stood when it began, and the loop goes on. What it
// showed stays shown: its lines on the report, in the CSV file and on the page.
std::string_view run_command(state::Run& run) {
  // Reused from pass to pass, unless UNDO keeps it.
  state::Snapshot& before = run.before_command;
  state::take_snapshot(run, before);
  const int remembered_scratch = run.data.scratch_base();
  // Ctrl-C between commands ends none.
  textio::clear_interrupt();
  try {
    return read_and_dispatch(run, before);
  } catch (const textio::CommandAbandoned&) {
    run.console.set_interrupt_asks_again(false);
    // A progress line the command showed goes, as when its work ends.
    run.evaluator.progress().end();
    state::restore_snapshot(run, before);
    run.data.put_back_scratch(remembered_scratch);
    if (textio::interrupt_pending()) textio::write_lines(run.output, interrupted);
    textio::clear_interrupt();
    textio::write_lines(run.output, not_carried_out);
    finish_command(run);
  }
  return {};
}

void command_loop(state::Run& run) {
  run.command_count = 0;
  while (true) run_command(run);
}

}  // namespace shell
