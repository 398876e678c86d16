// Reading DATABASE records: every failure names the file, the record and the field.
#include <optional>
#include <span>
#include <string>

#include "database/database.h"
#include "state/state.h"

namespace database {

namespace {
// The values given to database_stop fill the A and I0 items from left to right, so their order and
// types must match the layout: text for A, an integer for I0. A doubled quote inside a literal
// prints as one.
constexpr std::string_view bad_field =
    "/,' *** DATA BASE ERROR: ',A,', record ',I0,' (',A,'), field ',I0,', column ',I0,"
    "': ''',A,''' is not a number - EXECUTION TERMINATED'";
constexpr std::string_view ended_early =
    "/,' *** DATA BASE ERROR: ',A,' ends before record ',I0,' (',A,') - EXECUTION TERMINATED'";
constexpr std::string_view record_error = "/,' *** DATA BASE ERROR: ',A,', record ',I0,': ',A,' - EXECUTION TERMINATED'";
constexpr std::string_view too_long =
    "/,' *** DATA BASE ERROR: ',A,', record ',I0,' (',A,') is longer than ',I0,' characters: "
    "no record is that long - EXECUTION TERMINATED'";
}  // namespace

textio::Record read_database_record(state::Run& run, std::string_view layout, std::string_view what) {
  // Every record of the DATABASE is one line.
  // The channel's own buffer, reused for each record.
  const std::string* const line = run.database.next_line();
  // A null line means either an overlong record or the end of the data, so the length is tested
  // first. The failed record is not yet counted, hence the + 1: after 7 good records the message
  // names record 8.
  if (!line && run.database.line_too_long())
    database_stop(run, too_long,
                  {run.database.name(), run.database.records_read() + 1, what, static_cast<int>(textio::longest_line)});
  if (!line) database_stop(run, ended_early, {run.database.name(), run.database.records_read() + 1, what});
  // A tab would shift every column after it: the fields would be read from the wrong columns.
  if (const std::size_t tab = line->find('\t'); tab != std::string::npos)
    database_error(run, run.database.records_read(),
                   "a tab in column " + std::to_string(tab + 1) + " (" + std::string(what) +
                       "): fixed-column records need spaces");
  // The parser sees only this one line, so its record number is replaced by the position in the
  // DATABASE before any message uses it.
  textio::Record record = textio::parse_records(layout, std::span<const std::string>(&*line, 1));
  record.record_number = run.database.records_read();
  switch (record.status) {
    case textio::Record::Status::ok:
      break;
    // Reached when the layout runs out of the single line supplied; the channel's own end was
    // caught above.
    case textio::Record::Status::end_of_file:
      database_stop(run, ended_early, {run.database.name(), record.record_number, what});
    case textio::Record::Status::bad_field:
      database_stop(run, bad_field,
                    {run.database.name(), record.record_number, what, record.bad_field, record.bad_column,
                     record.bad_text});
  }
  return record;
}

// The empty layout takes no fields, yet each skipped line still passes the length, tab and end
// checks. An n of 0 or less reads nothing.
void skip_records(state::Run& run, int n, std::string_view what) {
  for (int i = 0; i < n; ++i) read_database_record(run, "", what);
}

void database_error(state::Run& run, int record, std::string_view problem) {
  database_stop(run, record_error, {run.database.name(), record, problem});
}

// Callers rely on this not returning: read_database_record dereferences its line afterwards, and
// its end_of_file case has no break.
void database_stop(state::Run& run, std::string_view layout, std::initializer_list<textio::Value> values) {
  if (state::data_were_loaded(run)) textio::abandon_command(run.output, layout, values);
  textio::fatal(run.output, layout, values);
}

}  // namespace database
