// Opening a DATABASE: its head (header, title, day names, period map, tours)
// becomes the permanent tables of CURRENT-DATA and completes the keyword table.
#include <string>
#include <vector>

#include "database/database.h"
#include "database/format.h"
#include "language/language.h"
#include "state/state.h"

namespace database {

namespace {

constexpr std::string_view model_title = "/,/,/,26X,'TRUV',/,/,/";
constexpr std::string_view information = "A";
constexpr std::string_view file_name_line = "/,A,60A1";
constexpr std::string_view checking_line = "/,A";
constexpr std::string_view two_blanks = "A";
constexpr std::string_view smoothing_report = "/,A,A";
constexpr std::string_view smoothing_advice = "A,A,8A1,/,A,A,/";


// Period ends must increase within hours 1 to 24, so 24 one-hour periods is the most a day can
// hold. The period map's record has columns for just as many.
constexpr int most_periods = 24;

// The head is checked as it is read: later commands index the period and tour
// tables with these numbers and divide by the lengths they give.
void check_header(state::Run& run, int record) {
  const workspace::Directory& dir = run.directory;
  // Negative counts are refused before any other use. They size the tables and the vectors of
  // read_tours, where a negative number converted to std::size_t would become an enormous length.
  if (dir.division_limit < 0 || dir.precinct_count < 0 || dir.day_count < 0 || dir.tour_count < 0)
    database_error(run, record, "a count of the header is negative");
  if (dir.period_count < 1 || dir.period_count > most_periods)
    database_error(run, record, "the number of periods must be 1 to 24");
  // No READ could load anything from a DATABASE without days, tours or precincts,
  // or with room for no division.
  if (dir.day_count == 0 || dir.tour_count == 0 || dir.precinct_count == 0 || dir.division_limit == 0)
    database_error(run, record, "the header must count at least one day, one tour, one precinct and one division");
  // A header without columns 55-56 gives 0 here and passes, so only an hour written in the file
  // can fail.
  if (dir.clock_hour < 0 || dir.clock_hour > format::last_clock_hour)
    database_error(run, record, "the clock hour at which hour 1 begins (columns 55-56) must be 0 to 23");
}

// The DATABASE's words for its levels become keywords: each must be a name a
// command line can hold (a capital letter, then capitals, digits, "." or "-"),
// and no other keyword, or the commands could not name the level, or the keyword.
void check_level_words(state::Run& run, int record) {
  const language::KeywordTable& keywords = run.keywords;
  for (const int level : {workspace::division_level, workspace::precinct_level, workspace::tour_level}) {
    const std::string& word = keywords.level_word(level);
    // The words come padded with blanks to eight columns, so only the part up to the last
    // non-blank is tested. An all-blank word gives npos and is refused before its first character
    // is looked at.
    const std::size_t end = word.find_last_not_of(' ');
    bool readable = end != std::string::npos && word[0] >= 'A' && word[0] <= 'Z';
    for (std::size_t i = 1; readable && i <= end; ++i) readable = language::is_word_character(word[i]);
    if (!readable)
      database_error(run, record,
                     "the level word '" + word + "' cannot be typed in a command: it must be a capital letter "
                     "followed by capitals, digits, '.' or '-'");
    // The three level words stand in the keyword table at their own level numbers, so k != level
    // keeps a word from clashing with itself. Two levels given the same word are still caught. The
    // table must already hold the other keywords, which is why open_database builds it first.
    for (int k = 1; k <= language::keyword_count; ++k)
      if (k != level && keywords.text[static_cast<std::size_t>(k)] == word)
        database_error(run, record,
                       "the level word '" + word.substr(0, end + 1) + "' is a word of the command language");
  }
}

void read_period_map(state::Run& run) {
  workspace::Directory& dir = run.directory;
  const textio::Record map = read_database_record(run, format::period_map_read(dir.period_count), "the period map");
  // Starting from 0 makes the first period end at hour 1 or later, so a blank or zero field is
  // refused as well.
  int previous = 0;
  for (int p = 1; p <= dir.period_count; ++p) {
    const int last = map.values[static_cast<std::size_t>(p - 1)].integer();
    if (last <= previous || last > 24)
      database_error(run, map.record_number,
                     "period " + std::to_string(p) + " ends at hour " + std::to_string(last) +
                         "; the periods must end at increasing hours within 1 to 24");
    run.data.put(dir.period_last_hour, p, last);
    previous = last;
  }
  // Only the ends are in the file, and the beginnings follow from them. Ends of 8, 16 and 24 give
  // first hours 1, 9 and 17, so the periods leave no gap and share no hour.
  run.data.put(dir.period_first_hour, 1, 1);
  for (int p = 2; p <= dir.period_count; ++p)
    run.data.put(dir.period_first_hour, p, run.data.at(dir.period_last_hour, p - 1) + 1);
}

// Each boundary period of the ordinary tours has its own period record, and the
// overlay tour bridges the last period of one tour (of two periods) and the first
// period of the next: four consecutive periods.
void check_tour_geometry(state::Run& run, const std::vector<int>& records) {
  const workspace::Directory& dir = run.directory;
  const workspace::CurrentData& data = run.data;
  const int ordinary = dir.overlay_in_use != 0 ? dir.tour_count - 1 : dir.tour_count;
  // owner[p] is the ordinary tour that has p as its first or last period, or 0. An inner period of
  // a tour of three or more periods keeps 0, since only boundary periods are entered.
  std::vector<int> owner(static_cast<std::size_t>(dir.period_count) + 1, 0);
  for (int t = 1; t <= ordinary; ++t) {
    for (const int p : {data.at(dir.tour_first_period, t), data.at(dir.tour_last_period, t)}) {
      // A last period of 0 marks a tour of one period, which has no second boundary to enter.
      if (p == 0) continue;
      if (owner[static_cast<std::size_t>(p)] != 0)
        database_error(run, records[static_cast<std::size_t>(t)],
                       "tour " + data.name(dir.tour_names, t) + " shares period " + std::to_string(p) +
                           " with tour " + data.name(dir.tour_names, owner[static_cast<std::size_t>(p)]) +
                           "; the tours' first and last periods must all differ");
      owner[static_cast<std::size_t>(p)] = t;
    }
  }
  if (dir.overlay_in_use == 0) return;
  const int overlay = dir.tour_count;
  const int first = data.at(dir.tour_first_period, overlay);
  const int last = data.at(dir.tour_last_period, overlay);
  // Tests that tour t is ordinary, has exactly two consecutive periods, and holds the shared
  // period on the right side: as its last when it comes before the overlay's middle, as its first
  // when it comes after. With tours 1-2 and 3-4 and an overlay 2-3, tour 1 must end at 2 and tour
  // 2 must start at 3.
  auto bridges = [&](int t, int shared, bool before) {
    if (t < 1 || t > ordinary) return false;
    const int a = data.at(dir.tour_first_period, t);
    const int b = data.at(dir.tour_last_period, t);
    return b == a + 1 && (before ? b == shared : a == shared);
  };
  // The overlay may have been given a last period of 0. The guards then give owner 0 instead of
  // looking a period up, and bridges refuses tour 0.
  const int before = first >= 1 ? owner[static_cast<std::size_t>(first)] : 0;
  const int after = last >= 1 ? owner[static_cast<std::size_t>(last)] : 0;
  // Two ordinary tours and the overlay make three tours at the least.
  if (dir.tour_count < 3 || last != first + 1 || !bridges(before, first, true) || !bridges(after, last, false))
    database_error(run, records[static_cast<std::size_t>(overlay)],
                   "the overlay " + data.name(dir.tour_names, overlay) +
                       " must cover the last period of one tour of two periods and the first period"
                       " of the next, four consecutive periods");
}

void read_tours(state::Run& run) {
  workspace::Directory& dir = run.directory;
  // The geometry is checked only after the last tour is read, so each tour's record number is kept
  // to let a late error still name the record at fault.
  std::vector<int> records(static_cast<std::size_t>(dir.tour_count) + 1, 0);
  for (int t = 1; t <= dir.tour_count; ++t) {
    const textio::Record tour = read_database_record(run, format::tour, "a tour record");
    const int first = tour.values[1].integer();
    const int last = tour.values[2].integer();
    // A tour runs from the start of its first period to the end of its last.
    if (first < 1 || first > dir.period_count || last < 0 || last > dir.period_count || (last != 0 && last <= first))
      database_error(run, tour.record_number,
                     "tour " + tour.values[0].text() + " must have a first period within 1 to " +
                         std::to_string(dir.period_count) + " and a later last period, or 0");
    run.data.set_name(dir.tour_names.entry(t), tour.values[0].text());
    run.data.put(dir.tour_first_period, t, first);
    run.data.put(dir.tour_last_period, t, last);
    records[static_cast<std::size_t>(t)] = tour.record_number;
  }
  // Has to wait for all the tours, since each one's boundaries are compared with those of the
  // others.
  check_tour_geometry(run, records);
}

}  // namespace

// The order of the steps matters: the header gives the counts, the counts size the tables, the
// period map must be in place before tours are turned into hours, and fix_data_start comes after
// the last permanent allocation. A table allocated after that call would belong to the data that
// READ discards.
void open_database(state::Run& run) {
  workspace::Directory& dir = run.directory;
  workspace::CurrentData& data = run.data;
  language::KeywordTable& keywords = run.keywords;

  textio::write_lines(run.output, model_title);
  language::build_keyword_texts(keywords);
  run.database.rewind();
  const textio::Record header = read_database_record(run, format::header_read, "the header record");
  keywords.text[workspace::division_level] = header.values[0].text();
  keywords.text[workspace::precinct_level] = header.values[1].text();
  keywords.text[workspace::tour_level] = header.values[2].text();
  dir.division_limit = header.values[3].integer();
  dir.precinct_count = header.values[4].integer();
  dir.day_count = header.values[5].integer();
  dir.period_count = header.values[6].integer();
  dir.tour_count = header.values[7].integer();
  dir.overlay_in_use = header.values[8].integer();
  dir.error_checking = header.values[9].integer();
  data.set_smoothing_on(header.values[10].integer());
  const int title_digit = header.values[11].integer();
  dir.clock_hour = header.values[12].integer();
  // Both checks stand before the first allocation and the first use of a count, so the code below
  // can rely on at least one day, tour, precinct and division.
  check_header(run, header.record_number);
  check_level_words(run, header.record_number);

  textio::write_lines(run.output, information, {" Information about your input DATABASE:"});
  if (title_digit != 0) {
    dir.database_title = read_database_record(run, format::title, "the title record").values[0].text();
    // READ adds this 1 to the number of head records it skips. If it did not match the title
    // record, every later record would be read with the wrong layout.
    dir.database_title_set = 1;
    textio::write_lines(run.output, file_name_line, {" File Name: ", dir.database_title});
  }
  textio::write_lines(run.output, checking_line,
                      {dir.error_checking == 0 ? " Error checking is ON for READ commands."
                                               : " Error checking is OFF for READ commands."});
  textio::write_lines(run.console, two_blanks, {"  "});
  if (data.smoothing_on() == 1) {
    textio::write_lines(run.output, smoothing_report,
                        {" Your DATABASE sets the program to", " perform SMOOTHING between hours."});
    textio::write_lines(run.console, smoothing_advice,
                        {" With SMOOTHING on, do not select", " any particular ",
                         keywords.level_word(workspace::tour_level), " in READ Commands.",
                         "  (Okay to select in other TRUV Commands.)"});
  }
  textio::write_lines(run.output, two_blanks, {"  "});

  dir.day_names.base = data.allocate(workspace::name_words * dir.day_count);
  dir.day_slot.base = data.allocate(dir.day_count);
  // Rounds up to whole records: 10 days take 1 record, 11 days take 2. The division relies on
  // day_count being at least 1.
  const int day_name_records = (dir.day_count - 1) / format::day_names_per_record + 1;
  for (int r = 1; r <= day_name_records; ++r) {
    const std::string names = read_database_record(run, format::day_names, "a day-name record").values[0].text();
    for (int i = 0; i < format::day_names_per_record; ++i) {
      // Turns record and position into a day number: the first name of the second record is day 10
      // x 1 + 0 + 1 = 11. The last record may be partly filled, hence the break.
      const int d = format::day_names_per_record * (r - 1) + i + 1;
      if (d > dir.day_count) break;
      data.set_name(dir.day_names.entry(d), std::string_view(names).substr(static_cast<std::size_t>(8 * i), 8));
    }
  }

  dir.period_first_hour.base = data.allocate(dir.period_count);
  dir.period_last_hour.base = data.allocate(dir.period_count);
  // The slot tables of days, periods and tours get only their room here. Each READ fills them with
  // the numbers of what it loads.
  dir.period_slot.base = data.allocate(dir.period_count);
  read_period_map(run);

  dir.tour_names.base = data.allocate(workspace::name_words * dir.tour_count);
  dir.tour_first_period.base = data.allocate(dir.tour_count);
  dir.tour_last_period.base = data.allocate(dir.tour_count);
  dir.tour_slot.base = data.allocate(dir.tour_count);
  read_tours(run);

  dir.tour_first_hour.base = data.allocate(dir.tour_count);
  dir.tour_last_hour.base = data.allocate(dir.tour_count);
  // Hours come from the boundary periods. With periods ending at 8, 16 and 24, a tour of periods
  // 2-3 runs from hour 9 to 24, and one of period 2 alone, whose last period is 0, from 9 to 16.
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int first = data.at(dir.tour_first_period, t);
    const int last = data.at(dir.tour_last_period, t);
    data.put(dir.tour_first_hour, t, data.at(dir.period_first_hour, first));
    data.put(dir.tour_last_hour, t, data.at(dir.period_last_hour, last != 0 ? last : first));
  }

  // Room for as many names as the header declares, filled anew by each READ. Both the copy of a
  // DIVISION list and the numbering of new divisions must stay within division_limit because of
  // this.
  dir.division_names.base = data.allocate(workspace::name_words * dir.division_limit);
  data.fix_data_start();
  language::set_keyword_kinds(run.keywords, run.output);
  run.database.rewind();
}

}  // namespace database
