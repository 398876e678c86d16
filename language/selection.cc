// Whether the names of a command's level qualifiers match the loaded data: a
// level whose names are all unknown would select nothing, and the command would
// do nothing without a word.
#include <string>

#include "language/language.h"

namespace language {

namespace {

namespace ws = workspace;

constexpr std::string_view nothing_named = "/,' *** No ',8A1,' loaded is named ',A,' - REENTER.'";

bool day_or_tour_loaded(const ws::CurrentData& data, std::string_view name, ws::NameTable names, int count,
                        ws::Table<int> slot) {
  const int d = ws::find_name(data, name, names.base, count);
  return d != 0 && data.at(slot, d) >= 1;
}

bool precinct_loaded(const ws::CurrentData& data, const ws::Directory& dir, std::string_view name) {
  for (int p = 1; p <= dir.precincts_loaded; ++p)
    if (data.name(dir.precinct_base + dir.precinct_stride * (p - 1) + ws::pr::name) == name) return true;
  return false;
}

bool loaded(const ws::CurrentData& data, const ws::Directory& dir, int level, std::string_view name) {
  switch (level) {
    case ws::day_level:
      return day_or_tour_loaded(data, name, dir.day_names, dir.day_count, dir.day_slot);
    case ws::tour_level:
      return day_or_tour_loaded(data, name, dir.tour_names, dir.tour_count, dir.tour_slot);
    case ws::division_level:
      return ws::find_name(data, name, dir.division_names.base, dir.division_count) != 0;
    default:
      return precinct_loaded(data, dir, name);
  }
}

std::string without_blanks(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

bool selection_matches(const Reader& reader) {
  const ws::CurrentData& data = reader.data;
  const ws::Directory& dir = reader.directory;
  for (int level = ws::day_level; level <= ws::precinct_level; ++level) {
    const int count = dir.selection_count[static_cast<std::size_t>(level)];
    const int list = dir.selection_list[static_cast<std::size_t>(level)];
    bool any = false;
    for (int i = 1; i <= count && !any; ++i) any = loaded(data, dir, level, list_name(data, list, i));
    if (count == 0 || any) continue;
    // In the order typed: the last name typed lies at the list's base.
    std::string names;
    for (int i = count; i >= 1; --i)
      names += (i == count ? "" : " or ") + without_blanks(list_name(data, list, i));
    textio::write_lines(reader.output, nothing_named, {reader.keywords.level_word(level), names});
    return false;
  }
  return true;
}

}  // namespace language
