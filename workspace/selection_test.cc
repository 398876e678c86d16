#include <gtest/gtest.h>

#include <string>

#include "language/language.h"
#include "testing/area.h"
#include "testing/session.h"
#include "workspace/workspace.h"

namespace {

namespace ws = workspace;
using truv_testing::Area;
using truv_testing::Workbench;

std::string trimmed(std::string name) { return name.substr(0, name.find(' ')); }

// Reads a line of level qualifiers as a command would, marks the selection and
// walks it: "precinct/day/tour" for every selected working tour, in order.
std::string walk(Workbench& w, std::string_view qualifiers) {
  const std::string path = truv_testing::new_directory() + "/line.txt";
  truv_testing::write_file(path, std::string(qualifiers) + "\n");
  EXPECT_TRUE(w.run.input.open_existing_file(path));
  const language::Item first = language::next_item(w.run.reader, language::ItemType::end_item);
  EXPECT_NE(language::ItemType::error_item, language::read_level_qualifiers(w.run.reader, first).end.type);
  if (!ws::prepare_selection(w.run.data, w.run.directory, w.run.output)) return "no READ";
  const ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  std::string seen;
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      const int d = data.at(dir.loaded_day, ws::day_position(dir, precinct, day));
      for (const ws::TourStep step : ws::tours(data, dir, day))
        seen += trimmed(data.name(precinct + ws::pr::name)) + "/" + trimmed(data.name(dir.day_names, d)) + "/" +
                trimmed(data.name(dir.tour_names, step.tour)) + " ";
    }
  }
  return seen;
}

// P1 and P2 in D1, P3 in D2; MON and TUE; DAY and EVE bridged by OVL, which works on MON only.
Area area() {
  Area a;
  a.overlay = 1;
  a.period_ends = {6, 12, 18, 24};
  a.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}};
  a.day = [](int, int d) {
    truv_testing::DayRow row;
    row.overlay = d == 0 ? 1 : 0;
    return row;
  };
  a.tour = [](int, int d, int t) {
    truv_testing::TourRow row;
    row.blank = t == 2 && d == 1;
    return row;
  };
  return a;
}

TEST(Selection, TheIteratorsWalkWhatTheQualifiersMark) {
  struct Case {
    std::string_view qualifiers;
    std::string_view walked;
  };
  const Case cases[] = {
      {"", "P1/MON/DAY P1/MON/EVE P1/MON/OVL P1/TUE/DAY P1/TUE/EVE P2/MON/DAY P2/MON/EVE P2/MON/OVL P2/TUE/DAY "
           "P2/TUE/EVE P3/MON/DAY P3/MON/EVE P3/MON/OVL P3/TUE/DAY P3/TUE/EVE "},
      // A DIVISION and a PRECINCT list select their union, in the order loaded.
      {"PRECINCT P1 DIVISION D2 DAY TUE", "P1/TUE/DAY P1/TUE/EVE P3/TUE/DAY P3/TUE/EVE "},
      {"DIVISION D1 TOUR OVL", "P1/MON/OVL P2/MON/OVL "},
      // Names that are no day or tour of the DATABASE are passed over.
      {"DAY (XYZ TUE) TOUR (EVE NONE) PRECINCT P2", "P2/TUE/EVE "},
      {"DIVISION D9", ""},
  };
  Workbench w(area().text(), "READ\n");
  for (const Case& c : cases) EXPECT_EQ(c.walked, walk(w, c.qualifiers)) << c.qualifiers;

  // A listed day that READ did not load selects no day.
  Workbench monday(area().text(), "READ DAY MON PRECINCT P1\n");
  EXPECT_EQ("", walk(monday, "DAY TUE"));
  EXPECT_EQ("P1/MON/DAY P1/MON/EVE P1/MON/OVL ", walk(monday, ""));
}

TEST(Selection, OverlayToursAndTheirBridgedToursGoTogether) {
  struct Case {
    std::string_view qualifiers;
    bool accepted;
  };
  const Case cases[] = {{"", true},
                        {"TOUR (DAY EVE OVL)", true},
                        {"TOUR (DAY EVE)", false},
                        {"TOUR OVL", false},
                        {"TOUR (EVE OVL)", false}};
  for (const Case& c : cases) {
    Workbench w(area().text(), "READ\n");
    walk(w, c.qualifiers);
    EXPECT_EQ(c.accepted, ws::check_overlay_selection(w.run.data, w.run.directory, w.run.output)) << c.qualifiers;
    EXPECT_EQ(!c.accepted, truv_testing::contains(w.report(), "\n*** Invalid overlay tour specification - REENTER.\n"))
        << c.qualifiers;
  }
  // Without the overlay tour loaded, any tour selection goes.
  Workbench w(area().text(), "READ TOUR DAY\n");
  walk(w, "");
  EXPECT_TRUE(ws::check_overlay_selection(w.run.data, w.run.directory, w.run.output));
}

}  // namespace
