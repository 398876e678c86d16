// The run state: one of each global record of a run (the console and the
// channels, the workspace and its directory, the keyword table and the command
// line, the evaluator of the model) and the command loop's copies of the loaded
// data for UNDO, passed by reference to every command handler.
// Below the handlers, functions take the records they use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/language.h"
#include "model/model.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace state {

// The sizes a run is started with: the workspace's main words and the car limit
// of the model. The defaults are the program's own.
struct Limits {
  int workspace_words = workspace::current_data_size;
  int car_limit = model::default_car_limit;
};

// The loaded data as they stood at one moment: the words in use with the fill
// marks, the directory and the response targets. The command loop takes one before every command; an
// abandoned command puts it back, and a command that changed the loaded data
// leaves it to UNDO. Held outside the workspace: it is the loop's record of the
// data, not data of the run.
struct Snapshot {
  workspace::Image image;
  workspace::Directory directory;
  model::Targets targets;
};

// What UNDO takes back: the command (its number and its line as typed) and the
// loaded data before it.
struct UndoStep {
  int command = 0;
  std::string line;
  Snapshot before;
};

// UNDO goes back this many commands that changed the loaded data...
inline constexpr int undo_steps = 20;
// ...unless their copies would hold more words than this (a workspace far larger
// than the program's own); the oldest go first, and the last one always stays.
inline constexpr std::size_t undo_words = std::size_t{64} * 1024 * 1024;

// The page's table of contents: a line for each command that has a section,
// with a summary of what a DISP showed once it has finished.
struct PageSection {
  int command = 0;
  std::string title;    // "LIST ..." or "DISP ...", as typed
  std::string summary;  // empty until a DISP has finished
};

// What the page keeps of a DISP for its comparison of plans: a few figures of
// each precinct-day and tour it showed, never its tables or charts, which go
// out to the page's file as it runs. Figures that were not known (hours outside
// the loaded periods, cars the model cannot evaluate) are NaN.
struct ShownTour {
  std::string name;
  workspace::Hours hours;  // the DATABASE's hours of the tour
  bool overlay = false;
  float calls = 0;  // of the tour's periods
  float cars = 0;
  float car_hours = 0;
  float percent_delayed = 0;   // table 4's TOTAL column
  float response_minutes = 0;  // table 3's AVERAGE DELAY +TRVL
  float priority_1_calls = 0;
  float priority_1_response_minutes = 0;  // table 5's PRTY 1 DELAY +TRVL
  // Table 6's PER CENT WITHIN TARGET of priority 1 and of all calls, with the
  // calls each share is of (its weight in an average).
  float within_target_p1 = 0;
  float within_target_all = 0;
  float target_calls_p1 = 0;
  float target_calls_all = 0;
  // The target its average response, all calls, is held to: the priorities'
  // targets weighted by its calls of each (the one target, when all are the same).
  float response_target = 0;
};
struct ShownDay {
  std::string precinct;
  std::string day;
  std::array<float, 25> cars{};  // hours 1..24
  std::array<float, 25> effective{};
  std::array<float, 25> delayed{};
  std::vector<ShownTour> tours;
};
// The area-wide figures of a plan, summed over the tours a DISP showed. The
// overlay tour's car hours count, but not its calls, which are those of the
// tours it bridges; the queueing figures are those of the tours the model could
// evaluate.
struct PlanTotals {
  double car_hours = 0;
  int precinct_tours = 0;   // the ordinary tours of every precinct-day shown
  int evaluated_tours = 0;  // of them, those whose cars the model evaluates
  double calls = 0;
  double calls_delayed = 0;        // per cent times calls
  double response = 0;             // minutes times calls
  bool response_saturated = false;  // a tour's average response prints 99:99:99
  double priority_1_calls = 0;
  double priority_1_response = 0;  // minutes times priority-1 calls
  bool priority_1_saturated = false;
  int tours_within_target = 0;  // whose average response is within the tour's response target
  // The service levels: table 6's per cent within target times its calls, and the calls.
  double within_target_p1 = 0;
  double target_calls_p1 = 0;
  double within_target_all = 0;
  double target_calls_all = 0;
  model::Targets targets;  // in force when the DISP ran
};

// One DISP that printed a table: a plan, as the loaded data stood when it ran.
struct ShownPlan {
  int command = 0;       // COMMAND-COUNT of the DISP
  std::string run_name;  // trimmed; empty without a HEADR
  std::string command_text;  // as typed
  PlanTotals totals;
  bool complete = false;  // false when the DISP ended before its tables did
  std::vector<ShownDay> days;  // in the order the DISP showed them; kept for a page only
};

// A standard of a MEET that reported its car hours, for the precinct-days the
// MEET selected: the page draws it on their later charts.
struct MetStandard {
  int command = 0;
  std::string precinct;
  std::string day;
  int constraint = 0;
  float value = 0;
};

// A standard of MEET, as typed: its number and its value.
struct Standard {
  int constraint = 0;
  float value = 0;
};

// A step of BEST's curve: the least objective BEST finds within the step's car
// hours, what each car hour bought against the step before (none for the first
// step), and the gap to the least there is (0: proved).
struct CurvePoint {
  int car_hours = 0;
  double objective = 0;
  std::optional<double> gain;
  double gap = 0;
};

// A gap as BEST prints it: rounded up to the cent, so that the printed figure
// still bounds the distance to the least objective; 0 for none.
float shown_gap(double gap);

// The curve of a BEST ... CURVE just carried out, for the exports to take after
// the command: the command as typed, its steps, its objective function (F's
// number), the budget, the deployment BEST put in place (its car hours and its
// objective, as BEST's line prints them) and ALOC's with the same budget and
// selection (none where ALOC would reach the car limit).
struct BestCurve {
  std::string command_text;
  std::vector<CurvePoint> points;
  int objective_function = 1;
  int budget = 0;
  long long car_hours = 0;
  double objective = 0;
  std::optional<double> aloc_objective;
  long long aloc_car_hours = 0;
};

// What the pages and the table of the plans keep while the run goes on: the
// page's sections go out to its body as the commands show them, and what follows
// is written from this when the run ends.
struct Page {
  std::vector<PageSection> sections;
  std::vector<ShownPlan> plans;
  std::vector<MetStandard> standards;
  int open_section = 0;  // the command whose section the body holds open, 0 when none is
};

struct Run {
  explicit Run(textio::Console& console_in, const Limits& limits = {});
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  textio::Console& console;
  textio::Channel keyboard{5};  // the console as a channel, for the questions of the dialogue
  textio::Channel input{10};
  textio::Channel output{11};
  textio::Channel database{19};
  textio::Channel csv{0};  // DISP's rows as CSV, when the --csv option names a file
  textio::Channel html{0};  // the page of LIST and DISP, when the --html option names a file
  textio::Channel page_body{0};  // the page's sections as the commands show them, until the page is written
  textio::Channel hourly_csv{0};  // DISP's precinct-days hour by hour, when the --hourly-csv option names a file
  textio::Channel html_summary{0};  // the short page of the plans, when the --html-summary option names a file
  textio::Channel plans_csv{0};  // the table of the plans, when the --plans-csv option names a file
  bool csv_text_as_is = false;  // CSV text fields without the ' before a formula's first character
  int baseline_command = 0;  // the DISP the plans are compared with (--baseline), 0 the first
  Page page;  // collected while a page or the table of the plans is wanted
  // The standards of the command just carried out, when it was a MEET that met
  // them all (reported its car hours); the loop's note of the command takes them.
  std::vector<Standard> standards_met;
  BestCurve best_curve;
  int console_ends = 0;    // how many of output and input are the console
  int keyboard_input = 0;  // 1 when commands are typed at the keyboard
  int command_count = 0;
  std::string run_name = std::string(60, ' ');
  int run_name_set = 0;
  workspace::CurrentData data;
  workspace::Directory directory;
  model::Targets targets;  // TARGET's, for the service levels
  language::KeywordTable keywords;
  language::CommandLine line;
  language::Reader reader{input, output, data, directory, keywords, line, console_ends};
  model::Evaluator evaluator;
  std::vector<UndoStep> undo_history;  // oldest first
  Snapshot before_command;  // the command loop's, taken as each command begins

  // What model preparation of a loaded day works with.
  model::Preparation preparation() { return {evaluator, data, directory, keywords, output}; }
};

// Whether data were loaded when the command under way began, as the command
// loop's snapshot holds them: a READ that fails over them is not carried out,
// and they stay loaded.
bool data_were_loaded(const Run& run);

void take_snapshot(const Run& run, Snapshot& snapshot);
void restore_snapshot(Run& run, const Snapshot& snapshot);
// Whether two snapshots hold the same loaded data and targets. The selection marks of the
// last command (the days, tours and divisions it selected) and its selection
// lists do not count: every command sets them afresh.
bool same_loaded_data(const Snapshot& a, const Snapshot& b);
// Keeps a step for UNDO, dropping the oldest beyond undo_steps and undo_words.
void remember_for_undo(Run& run, UndoStep step);

// Whether the report file, a CSV file or the HTML file (its body included) has
// met a write it could not make (a full disk): the message that says which file
// and why, empty when all are whole.
std::string unwritten_file(const Run& run);
// After every command: a file that could not be written whole stops the run with
// that message (on the screen, and on the report when the report is whole).
void stop_if_a_file_is_unwritten(Run& run);

// A question of the dialogue on the console: the first 50 characters of the
// answer, without trailing blanks. The keyboard ending stops the run.
std::string ask(Run& run, std::string_view question);

}  // namespace state
