/*
 * Builds the wording for precincts, days and car figures, the day form extending the precinct
 * form, with padding blanks stripped from names and numbers.
 */
#include "deployment/places.h"

#include "textio/textio.h"
#include "workspace/workspace.h"

namespace deployment {

namespace {

namespace ws = workspace;

std::string trimmed(std::string text) {
  // For all-blank or empty text the search gives npos, which plus 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string precinct_place(const state::Run& run, int precinct) {
  return trimmed(run.keywords.level_word(ws::precinct_level)) + " " + trimmed(run.data.name(precinct + ws::pr::name));
}

std::string day_place(const state::Run& run, int precinct, int day) {
  const ws::Directory& dir = run.directory;
  const int d = run.data.at(dir.loaded_day, ws::day_position(dir, precinct, day));
  return precinct_place(run, precinct) + " on DAY " + trimmed(run.data.name(dir.day_names, d));
}

std::string shown_cars(float cars) {
  // Fortran-style F40.1 right-justifies: 35.5 comes after 36 blanks, cut below.
  const std::string text = textio::format_line("F40.1", {cars});
  return text.substr(text.find_first_not_of(' '));
}

}  // namespace deployment
