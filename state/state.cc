/*
 * Moves the loaded data between the run and its snapshots, bounds the UNDO history, and ends the
 * run when a file has a write error or a question gets no usable answer. A snapshot is the
 * workspace image, the directory and the targets, taken and put back together because the
 * directory's bases index words of the image. Comparing two snapshots tells whether a command
 * changed anything beyond its selection marks. Both ways of ending the run show their message on
 * the console first, then call stop_run with status 1.
 */
#include "state/state.h"

#include <cmath>
#include <cstring>

namespace state {

namespace {
constexpr std::string_view no_answer =
    "/,' *** The keyboard input ended while a question was asked - EXECUTION TERMINATED'";
constexpr std::string_view too_long_answer =
    "/,' *** The answer to a question is longer than ',I0,' characters - EXECUTION TERMINATED'";
constexpr std::string_view answer_layout = "50A1";
// The message goes in as a value, not as part of the layout, so a quote in a file name cannot
// upset the layout.
constexpr std::string_view message_layout = "/,A";

std::string trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
}  // namespace

// Rounds up, never to nearest: 0.121 becomes 12.1, then 13, and shows as 0.13. The negated test
// also turns a NaN into 0.
float shown_gap(double gap) {
  if (!(gap > 0)) return 0.0f;
  return static_cast<float>(std::ceil(gap * 100.0) / 100.0);
}

// Only the first channel with an error is named, in the order of the tests.
std::string unwritten_file(const Run& run) {
  const auto message = [](std::string_view which, const textio::Channel& channel, int error) {
    return " *** The " + std::string(which) + " " + channel.name() + " could not be written: " +
           std::strerror(error) + " - EXECUTION TERMINATED";
  };
  if (run.output.error() != 0) return message("report file", run.output, run.output.error());
  if (run.csv.error() != 0) return message("CSV file", run.csv, run.csv.error());
  if (run.hourly_csv.error() != 0) return message("hourly CSV file", run.hourly_csv, run.hourly_csv.error());
  if (run.html.error() != 0) return message("HTML file", run.html, run.html.error());
  // The body's error is reported under the page's name, the file the user asked for.
  if (run.page_body.error() != 0) return message("HTML file", run.html, run.page_body.error());
  if (run.html_summary.error() != 0) return message("HTML summary file", run.html_summary, run.html_summary.error());
  if (run.plans_csv.error() != 0) return message("plans CSV file", run.plans_csv, run.plans_csv.error());
  return {};
}

void stop_if_a_file_is_unwritten(Run& run) {
  const std::string message = unwritten_file(run);
  if (message.empty()) return;
  textio::write_lines(run.console, message_layout, {message});
  // A report on the console would show the message twice, and one with an error of its own cannot
  // take it.
  if (run.output.error() == 0 && !run.output.is_console()) {
    textio::write_lines(run.output, message_layout, {message});
    run.output.flush();
  }
  textio::stop_run(1);
}

bool data_were_loaded(const Run& run) { return run.before_command.directory.days_loaded > 0; }

void take_snapshot(const Run& run, Snapshot& snapshot) {
  run.data.copy_in_use(snapshot.image);
  snapshot.directory = run.directory;
  snapshot.targets = run.targets;
}

void restore_snapshot(Run& run, const Snapshot& snapshot) {
  run.data.restore(snapshot.image);
  run.directory = snapshot.directory;
  run.targets = snapshot.targets;
}

namespace {
// The directory without the current command's selection lists.
workspace::Directory without_selection(workspace::Directory dir) {
  dir.selection_list = {};
  dir.selection_count = {};
  return dir;
}

// The words of a one-word table of `count` entries whose base is in both images.
void copy_marks(const std::vector<std::uint32_t>& from, std::vector<std::uint32_t>& to, int base, int count) {
  for (int j = 0; j < count; ++j) {
    const std::size_t word = static_cast<std::size_t>(base + j);
    if (word < from.size() && word < to.size()) to[word] = from[word];
  }
}
}  // namespace

// The directories are compared first because the mark tables are then found through a's directory
// alone.
bool same_loaded_data(const Snapshot& a, const Snapshot& b) {
  if (!(without_selection(a.directory) == without_selection(b.directory)) || !(a.targets == b.targets)) return false;
  if (a.image.next_free != b.image.next_free || a.image.data_start != b.image.data_start ||
      a.image.smoothing_on != b.image.smoothing_on || a.image.companion != b.image.companion)
    return false;
  // The same directory: the mark tables stand at the same words in both.
  std::vector<std::uint32_t> marked = b.image.main;
  const workspace::Directory& dir = a.directory;
  // Giving a copy of b's words a's marks makes those words equal, so the final comparison sees
  // only other differences. A tour marked 1 in a and 0 in b does not count; a changed word outside
  // these tables does.
  copy_marks(a.image.main, marked, dir.loaded_day.base, dir.days_loaded);
  copy_marks(a.image.main, marked, dir.loaded_tour.base, dir.tours_loaded);
  copy_marks(a.image.main, marked, dir.division_selected.base, dir.division_count);
  return marked == a.image.main;
}

void remember_for_undo(Run& run, UndoStep step) {
  std::vector<UndoStep>& history = run.undo_history;
  history.push_back(std::move(step));
  const auto words = [](const UndoStep& s) { return s.before.image.main.size() + s.before.image.companion.size(); };
  std::size_t held = 0;
  for (const UndoStep& s : history) held += words(s);
  std::size_t drop = 0;
  // Drops from the oldest while either limit is exceeded, but stops at one step, however large.
  // Three steps of 30 million words hold 90 million, over the limit of about 67 million, so one
  // goes and 60 million stay.
  while (history.size() - drop > 1 &&
         (history.size() - drop > static_cast<std::size_t>(undo_steps) || held > undo_words)) {
    held -= words(history[drop]);
    ++drop;
  }
  history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Members are built in the order they are declared, so output exists before data and evaluator are
// given it.
Run::Run(textio::Console& console_in, const Limits& limits)
    : console(console_in), data(output, limits.workspace_words), evaluator(output, limits.car_limit) {
  keyboard.attach_console(console);
  output.show_control_characters(true);
  evaluator.progress().show_on(console, keyboard_input);
}

// Whatever status other than ok the read gives ends the run, so callers need no failure check. An
// answer of blanks comes back empty.
std::string ask(Run& run, std::string_view question) {
  textio::write_lines(run.console, question);
  const textio::Record answer = textio::read_record(run.keyboard, answer_layout);
  if (answer.status != textio::Record::Status::ok) {
    if (run.keyboard.line_too_long())
      textio::write_lines(run.console, too_long_answer, {static_cast<int>(textio::longest_line)});
    else
      textio::write_lines(run.console, no_answer);
    textio::stop_run(1);
  }
  return trimmed(answer.values[0].text());
}

}  // namespace state
