// What the page keeps of the commands that change what its charts compare
// against: the standards of a MEET, until a READ loads the data afresh.
#include <algorithm>

#include "language/language.h"
#include "reports/html.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

constexpr std::string_view meet_word = "MEET";
constexpr std::string_view read_word = "READ";
// MEET's last line when it has met its standards.
constexpr std::string_view met_line_end = " Car Hours allocated.";

struct Standard {
  int constraint = 0;
  float value = 0;
};

// The standards of the MEET on the command line the loop read last, read again
// from the line with the command language's own reader: the table letter C and
// the two lists. Only a MEET typed on one line is read again (the reader does
// not keep the lines a list went on from), and the command's lists are given back.
std::vector<Standard> typed_standards(state::Run& run) {
  language::CommandLine line = run.line;
  int c = 1;
  while (c <= language::line_columns && line.columns[static_cast<std::size_t>(c)] == ' ') ++c;
  if (c + 3 > language::line_columns ||
      std::string_view(line.columns.data() + c, meet_word.size()) != meet_word)
    return {};
  for (int i = c; i <= language::line_columns; ++i)
    if (line.columns[static_cast<std::size_t>(i)] == '&') return {};
  line.scan_position = c + static_cast<int>(meet_word.size());
  line.remembered_kind = language::SymbolKind::name;
  // Nothing is read from or written to these: the line holds the whole command.
  textio::Channel no_input{0};
  textio::Channel no_output{0};
  const int no_echo = 2;
  const language::Reader reader{no_input, no_output, run.data, run.directory, run.keywords, line, no_echo};
  const int remembered_scratch = run.data.scratch_base();
  std::vector<Standard> standards;
  const language::Item letter = language::next_item(reader, language::ItemType::command_item);
  const language::Item constraints = language::next_item(reader, letter.type);
  const language::Item values = language::next_item(reader, constraints.type);
  if (letter.type == language::ItemType::table_item && letter.result1 == language::letter_c &&
      constraints.type == language::ItemType::number_list && values.type == language::ItemType::number_list &&
      constraints.result1 == values.result1)
    for (int i = 1; i <= constraints.result1; ++i)
      standards.push_back({language::list_integer(run.data, constraints.result2, i),
                           language::list_real(run.data, values.result2, i)});
  run.data.put_back_scratch(remembered_scratch);
  return standards;
}

}  // namespace

void note_command(state::Run& run, std::string_view word) {
  if (!page_wanted(run)) return;
  std::vector<state::MetStandard>& kept = run.page.standards;
  if (word == read_word) {
    kept.clear();
    return;
  }
  if (word != meet_word || !run.output.last_line().ends_with(met_line_end)) return;
  const std::vector<Standard> standards = typed_standards(run);
  if (standards.empty()) return;
  // MEET leaves its selection in force: the precinct-days it met the standards on.
  for (const int precinct : workspace::precincts(run.data, run.directory))
    for (const int day : workspace::days(run.data, run.directory, precinct)) {
      const std::string precinct_name = precinct_name_of(run, precinct);
      const std::string day_name = day_name_of_record(run, precinct, day);
      // A later MEET's standards take the place of an earlier one's.
      std::erase_if(kept, [&](const state::MetStandard& s) { return s.precinct == precinct_name && s.day == day_name; });
      for (const Standard& s : standards)
        kept.push_back({run.command_count, precinct_name, day_name, s.constraint, s.value});
    }
}

}  // namespace reports
