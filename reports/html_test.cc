// The page of a run (--html): its text made safe, its tables against the figures
// the report prints, its charts after an ALOC, its service levels against the
// hourly export and table 6, BEST's curve against the report, a page whole after
// a stop, the comparison's clock hours and baseline, the summary page, the marks
// of the plans CSV file, and the options' checks. The page in a real browser is
// html_browser_test.py.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <array>
#include <filesystem>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>

#include "reports/example_report.h"
#include "reports/html.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

using truv_testing::contains;
using truv_testing::read_file;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::source_file;

TEST(Escaped, MarkupAndControlCharactersCannotReachThePage) {
  struct Case {
    std::string_view text, safe;
  };
  const Case cases[] = {
      {"HARBOR", "HARBOR"},
      {"<script>", "&lt;script&gt;"},
      {"A&B", "A&amp;B"},
      {"\"Q\" 'S'", "&quot;Q&quot; &#39;S&#39;"},
      {std::string_view("T\x01\x7f\n", 4), "T???"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.safe, reports::escaped(c.text)) << c.text;
}

// A session with --html, its page read back.
struct PageRun {
  Session session;
  std::string page;
};

PageRun page_run(std::string_view database, std::string_view commands, std::vector<std::string> more = {}) {
  const std::string path = truv_testing::new_directory() + "/page.html";
  more.insert(more.end(), {"--html", path});
  PageRun run{run_session({database, commands, {}, more}), {}};
  run.page = read_file(path);
  return run;
}

// The page's table rows, in order: a mark, a name and the cells that hold a figure.
std::vector<reports_test::PrintedRow> page_rows(const std::string& page) {
  std::vector<reports_test::PrintedRow> rows;
  const std::regex row(
      "<tr class=\"(row|average|total)\"><th scope=\"row\"><span class=\"mark\">([*+]?)</span>([^<]*)</th>((<td>[^<]*"
      "</td>)*)</tr>");
  const std::regex cell("<td>([^<]*)</td>");
  for (auto r = std::sregex_iterator(page.begin(), page.end(), row); r != std::sregex_iterator(); ++r) {
    reports_test::PrintedRow printed;
    printed.mark = (*r)[2].length() == 0 ? ' ' : (*r)[2].str()[0];
    printed.name = (*r)[3];
    const std::string cells = (*r)[4];
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
      if ((*c)[1].length() > 0) printed.figures.push_back((*c)[1]);
    rows.push_back(printed);
  }
  return rows;
}

// Every row LIST and DISP print in the example session, TOTAL lines included, is
// a row of the page with the same figures, rounded as printed, in the same order;
// each command's section is headed by its number and line.
TEST(PageSession, TheExampleTablesHoldTheFiguresTheReportPrints) {
  const std::string path = truv_testing::new_directory() + "/page.html";
  const Session s = reports_test::example_session({"--html", path});
  ASSERT_EQ(0, s.status) << s.screen;
  const std::string page = read_file(path);
  const std::vector<reports_test::PrintedRow> printed = reports_test::printed_rows(s.report);
  const std::vector<reports_test::PrintedRow> shown = page_rows(page);
  ASSERT_EQ(printed.size(), shown.size());
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const std::string what = "command " + std::to_string(printed[i].command) + " row " + printed[i].name;
    EXPECT_EQ(printed[i].name, shown[i].name) << what;
    // Table 2 marks no row; on LIST's page the overlay tour's row is marked as DISP marks it.
    if (printed[i].word == "DISP") {
      EXPECT_EQ(printed[i].mark, shown[i].mark) << what;
    }
    EXPECT_EQ(printed[i].figures, shown[i].figures) << what;
  }
  for (const char* heading : {"<section class=\"command\" id=\"command-3\">\n<h2>Command 3: <code>LIST PRECINCT HARBOR "
                              "DAY (MON FRI)</code></h2>",
                              "<section class=\"command\" id=\"command-18\">\n<h2>Command 18: <code>DISP T 4 DAY FRI "
                              "DIVISION CENTRAL</code></h2>",
                              "<li><a href=\"#command-18\">Command 18: <code>DISP T 4 DAY FRI DIVISION CENTRAL</code></a>",
                              "<figcaption>Command 18 (METRO CITY: AND WITH HARBOR&#39;S FRIDAY CALLS UP 20 PER CENT): "
                              "PRECINCT HARBOR, DAY FRI</figcaption>",
                              "<section class=\"compare\" id=\"compare\">",
                              "<p class=\"run-name\">Run Name: METRO CITY: THE PRESENT DEPLOYMENT</p>",
                              "<h3>TABLE 5. STATISTICS FROM INTERNAL TRUV CALCULATIONS</h3>",
                              "<caption>PRECINCT: AIRPORT; DAY: SAT</caption>", "<caption>GRAND</caption>",
                              "<th class=\"name\" scope=\"col\">PRECINCT</th><th scope=\"col\">NO. CARS</th>",
                              "<th scope=\"col\">PATROL INTERVAL</th></tr>",
                              "<th class=\"name\" scope=\"col\">TOUR</th><th scope=\"col\">Act. Cars</th>"})
    EXPECT_TRUE(contains(page, heading)) << heading;
  EXPECT_EQ(7, truv_testing::occurrences(page, "<section class=\"command\"")) << "one for each LIST and DISP";
}

// The report of the example session is the same, line for line, with every export on.
TEST(PageSession, TheExampleReportIsTheSameWithEveryExport) {
  const std::string dir = truv_testing::new_directory();
  const Session all = reports_test::example_session(
      {"--csv", dir + "/rows.csv", "--hourly-csv", dir + "/hours.csv", "--html", dir + "/page.html", "--plans-csv",
       dir + "/plans.csv", "--html-summary", dir + "/summary.html", "--baseline", "9"});
  const Session none = reports_test::example_session({});
  ASSERT_EQ(0, all.status) << all.screen;
  EXPECT_EQ(none.report, all.report);
}

// The cars each chart shows, hour by hour.
std::vector<std::string> chart_cars(const std::string& page) {
  std::vector<std::string> cars;
  const std::regex chart("<svg class=\"chart\"[^>]* data-cars=\"([^\"]*)\"");
  for (auto c = std::sregex_iterator(page.begin(), page.end(), chart); c != std::sregex_iterator(); ++c)
    cars.push_back((*c)[1]);
  return cars;
}

// several.db, P1 on MON: MORNING (hours 1-12) and EVENING (13-24) of two periods of 6 hours, OVERLAP
// over 7-18. A chart drawn after an ALOC shows the cars ALOC left, which LIST prints beside it.
TEST(PageSession, AChartAfterAlocShowsTheNewCars) {
  const PageRun r = page_run(source_file("reports/testdata/several.db"),
                             "READ\nLIST PRECINCT P1 DAY MON\nALOC 240 F 3\nLIST PRECINCT P1 DAY MON\n");
  const std::vector<std::string> cars = chart_cars(r.page);
  ASSERT_EQ(2u, cars.size());
  // As read: 4 MORNING, 3 EVENING and 2 OVERLAP cars.
  EXPECT_EQ("4 4 4 4 4 4 6 6 6 6 6 6 5 5 5 5 5 5 3 3 3 3 3 3", cars[0]);
  const std::vector<reports_test::PrintedRow> printed = reports_test::printed_rows(r.session.report);
  ASSERT_EQ(6u, printed.size());
  // The second LIST: the cars of MORNING, EVENING and OVERLAP, in the period each hour lies in.
  const auto cars_of = [&](std::size_t i) { return static_cast<int>(std::stof(printed[i].figures[0])); };
  const int morning = cars_of(3), evening = cars_of(4), overlap = cars_of(5);
  std::string expected;
  for (int h = 1; h <= 24; ++h)
    expected += std::to_string((h <= 12 ? morning : evening) + (h >= 7 && h <= 18 ? overlap : 0)) + (h < 24 ? " " : "");
  EXPECT_EQ(expected, cars[1]);
  EXPECT_NE(cars[0], cars[1]) << "ALOC moved cars";
}

// The value of a chart's (or a table cell's) data attribute, in the order the page has them.
std::vector<std::string> attribute_values(const std::string& page, const std::string& element,
                                          const std::string& attribute) {
  std::vector<std::string> values;
  const std::regex found("<" + element + "[^>]* " + attribute + "=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(page.begin(), page.end(), found); m != std::sregex_iterator(); ++m)
    values.push_back((*m)[1]);
  return values;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// several.db's P1 on Monday under TARGET (8 10 12), before and after MEET C 16 90. Each chart draws
// the hourly CSV file's per cent of priority-1 and of all calls within target, and its legend names
// the targets; the MEET's standard is a reference line; the comparison's tour tables and the table
// of the plans give the shares table 6 prints, and their differences.
TEST(PageSession, TheServiceLevelsAreTheHourlyExportsAndTableSixs) {
  const std::string folder = truv_testing::new_directory();
  const std::string disp = "DISP T 6 PRECINCT P1 DAY MON\n";
  const PageRun r = page_run(source_file("reports/testdata/several.db"),
                             "READ\nTARGET (8 10 12)\n" + disp + "MEET C 16 90 PRECINCT P1 DAY MON\n" + disp + "END\n",
                             {"--hourly-csv", folder + "/hours.csv"});
  ASSERT_EQ(0, r.session.status) << r.session.screen;
  std::map<std::string, std::array<std::string, 2>> hours;  // by command: the hours' shares, p1 and all
  for (const std::string& line : truv_testing::lines_of(read_file(folder + "/hours.csv"))) {
    const std::vector<std::string> f = split(line, ',');
    if (f[0] == "command") continue;
    ASSERT_EQ("8,10,12", f[24] + "," + f[25] + "," + f[26]) << line;
    for (std::size_t c = 0; c < 2; ++c) hours[f[0]][c] += (f[4] == "1" ? "" : " ") + f[c == 0 ? 16 : 19];
  }
  const std::vector<std::string> p1 = attribute_values(r.page, "svg class=\"chart\"", "data-within-target-p1");
  const std::vector<std::string> all = attribute_values(r.page, "svg class=\"chart\"", "data-within-target-all");
  ASSERT_EQ(2u, p1.size());
  ASSERT_EQ(2u, all.size());
  const std::array<std::string, 2> commands = {"3", "5"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(hours[commands[i]][0], p1[i]) << commands[i];
    EXPECT_EQ(hours[commands[i]][1], all[i]) << commands[i];
  }
  EXPECT_NE(p1[0], p1[1]) << "MEET moved cars";
  EXPECT_EQ(2, truv_testing::occurrences(r.page, ">priority 1 within 8 min (per cent)</text>"));
  EXPECT_EQ(2, truv_testing::occurrences(r.page, ">all calls within their targets (8, 10, 12 min) (per cent)</text>"));
  EXPECT_EQ(1, truv_testing::occurrences(r.page, ">MEET C 16: priority 1 within target at least 90 % (command 4)<"));

  // Table 6's rows as printed, by command: PRTY1 and ALL of MORNING and EVENING, and of the AVERAGE.
  std::vector<std::array<std::string, 2>> printed;
  for (const reports_test::PrintedRow& row : reports_test::printed_rows(r.session.report))
    if (row.name != "TOTAL" && row.name != "OVERLAP") printed.push_back({row.figures[2], row.figures[5]});
  ASSERT_EQ(6u, printed.size());
  // The tour tables: the first DISP's shares, then the second's differences from them.
  for (const std::size_t tour : {0, 1}) {
    const std::string& before_p1 = printed[tour][0];
    const std::string& before_all = printed[tour][1];
    const std::string shares = "<td>" + before_p1 + "</td><td>" + before_all + "</td></tr>";
    const std::string less_p1 = "<td>" + reports::difference(std::stof(printed[3 + tour][0]) -
                                                                 std::stof(before_p1), "F7.1") + "</td>";
    EXPECT_TRUE(contains(r.page, shares)) << shares;
    EXPECT_TRUE(contains(r.page, less_p1)) << less_p1;
  }
  // The plans: the calls-weighted shares of the two tours, which table 6's AVERAGE rows print.
  const std::regex plan_cell("<td data-measure=\"within_target_(p1|all)\"[^>]*>([^<]*)<");
  std::vector<std::string> plan_cells;
  for (auto m = std::sregex_iterator(r.page.begin(), r.page.end(), plan_cell); m != std::sregex_iterator(); ++m)
    plan_cells.push_back((*m)[2]);
  EXPECT_EQ((std::vector<std::string>{printed[2][0], printed[2][1], printed[5][0], printed[5][1]}), plan_cells);
  EXPECT_TRUE(contains(r.page, "The targets, as TARGET set them: priority 1 8 min, priority 2 10 min, priority 3 "
                               "12 min."));
}

// An area whose DAY tour in P1 has 35 cars, effective cars beyond what the
// model evaluates (29): table 3 stops the run.
std::string area_at_the_car_limit() {
  truv_testing::Area area;
  area.tour = [](int p, int, int t) {
    truv_testing::TourRow row;
    if (p == 0 && t == 0) row.cars = 35;
    return row;
  };
  return area.text();
}

// The page of a run stopped after a DISP abandoned at the car limit is whole: the
// LIST before it, the DISP's first table, and the end of the page. Its LIST drew
// charts without evaluating the cars at the limit, so the report is the same as
// without --html. The command input ends without END; the CSV files are made
// too, with the rows the DISP printed.
TEST(PageSession, WholeAfterAStopAndTheReportUnchanged) {
  const std::string commands = "READ\nLIST\nDISP T (1 3)\n";
  const std::string csv_folder = truv_testing::new_directory();
  const PageRun r = page_run(area_at_the_car_limit(), commands,
                             {"--csv", csv_folder + "/rows.csv", "--hourly-csv", csv_folder + "/hours.csv"});
  EXPECT_EQ(1, r.session.status);
  EXPECT_TRUE(contains(read_file(csv_folder + "/rows.csv"), "\n3,1,MON,DAY,P1,DAY,no_cars,cars,35,"));
  EXPECT_TRUE(read_file(csv_folder + "/hours.csv").starts_with("command,run_name,day,precinct,hour,"));
  EXPECT_TRUE(contains(r.session.report, " This program has a limit on the number of cars"));
  EXPECT_EQ(run_session({area_at_the_car_limit(), commands}).report, r.session.report);
  EXPECT_TRUE(contains(r.page, "<h3>TABLE 1. PATROL CAR ACTIVITY DURING TOUR</h3>"));
  EXPECT_TRUE(contains(r.page, "<caption>GRAND</caption>"));
  EXPECT_TRUE(contains(r.page, "The run stopped before END"));
  EXPECT_TRUE(r.page.ends_with("</script>\n</body>\n</html>\n"));
  EXPECT_EQ(2, truv_testing::occurrences(r.page, "<section class=\"command\""));
  EXPECT_EQ(truv_testing::occurrences(r.page, "<section"), truv_testing::occurrences(r.page, "</section>"));
  EXPECT_EQ(truv_testing::occurrences(r.page, "<table"), truv_testing::occurrences(r.page, "</table>"));
  // LIST's charts: P1's two days have no percentages nor minutes (two panels each), those of P2 and P3 have.
  EXPECT_EQ(2 * 2, truv_testing::occurrences(r.page, "not evaluated: the cars reach the car limit of the model"));
  EXPECT_EQ(3 * 2, truv_testing::occurrences(r.page, "<svg class=\"chart\""));
}

// Names from the DATABASE and the run's name from HEADR reach the page as text,
// never as markup.
TEST(PageSession, NamesAndTheRunNameAreEscaped) {
  truv_testing::Area area;
  area.precincts = {{"<B>&'\"", "D1"}, {"P2", "D1"}};
  const PageRun r = page_run(area.text(), "HEADR <script>alert(1)</script>\nREAD\nLIST <b>\nDISP T 1 DAY MON\nEND\n");
  EXPECT_EQ(0, r.session.status);
  EXPECT_FALSE(contains(r.page, "<B>"));
  EXPECT_FALSE(contains(r.page, "<b>"));
  EXPECT_FALSE(contains(r.page, "<script>alert"));
  EXPECT_TRUE(contains(r.page, "Run Name: &lt;script&gt;alert(1)&lt;/script&gt;"));
  // The reader passes over characters no symbol is made of (here <, b and >), so the LIST runs.
  EXPECT_TRUE(contains(r.page, "<code>LIST &lt;b&gt;</code>"));
  EXPECT_TRUE(contains(r.page, "data-precinct=\"&lt;B&gt;&amp;&#39;&quot;\""));
  EXPECT_TRUE(contains(r.page, "<caption>DAY MON; TOUR DAY</caption>"));
}

// With smoothing on the charts run the model's smoothed measures, which rewrite
// the hourly all-busy words: the page puts them back, so every later table is the
// same as without --html.
TEST(PageSession, ChartsWithSmoothingLeaveLaterTablesAsTheyWere) {
  truv_testing::Area area;
  area.smoothing = 1;
  area.day = [](int p, int d) {
    truv_testing::DayRow row;
    row.call_rate = 3.0f + p + d;
    row.call_pattern = {40, 40, 60, 60, 80, 80, 100, 100, 120, 120, 140, 160,
                        160, 140, 120, 120, 100, 100, 120, 140, 100, 80, 60, 40};
    return row;
  };
  const std::string commands = "READ\nDISP T (3 4) DAY MON\nLIST\nDISP T (3 4 5)\nLIST DAY TUE\nDISP T 4\nEND\n";
  const PageRun r = page_run(area.text(), commands);
  EXPECT_EQ(0, r.session.status);
  EXPECT_EQ(run_session({area.text(), commands}).report, r.session.report);
  EXPECT_EQ(3 + 6 + 6 + 3 + 6, truv_testing::occurrences(r.page, "<svg class=\"chart\""));
}

// A plan the model could not evaluate in full, and one whose DISP met the car limit in its last
// table before it showed a precinct-day, are marked so in the plans CSV file; the summary page is
// whole after the stop too.
TEST(PlansCsvSession, PlansNotEvaluatedOrCutShortAreMarked) {
  const std::string folder = truv_testing::new_directory();
  const Session s = run_session({area_at_the_car_limit(), "READ\nDISP T 1 DAY MON\nDISP T (1 3)\n", {},
                                 {"--plans-csv", folder + "/plans.csv", "--html-summary", folder + "/summary.html"}});
  EXPECT_EQ(1, s.status);
  const std::vector<std::string> lines = truv_testing::lines_of(read_file(folder + "/plans.csv"));
  ASSERT_EQ(3u, lines.size());
  // DISP T 1 DAY MON: 3 precincts' 3 tours of 8 hours, 35 cars in P1's DAY and 4 in the others
  // (536 car hours); P1's day is not evaluated, so the queueing figures are those of P2 and P3.
  EXPECT_TRUE(lines[1].starts_with("2,,DISP T 1 DAY MON,2,not_evaluated,536,0,")) << lines[1];
  EXPECT_TRUE(contains(lines[1], ",9,0,6,0,")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(",0,10,0,10,0,10,0")) << lines[1];
  // No tour shown: no share within target either, but the targets in force.
  EXPECT_EQ("3,,DISP T (1 3),2,cut_short,0,-536,,,,,,,0,-9,0,-6,,,,,10,0,10,0,10,0", lines[2]);
  const std::string summary = read_file(folder + "/summary.html");
  EXPECT_TRUE(summary.ends_with("</script>\n</body>\n</html>\n"));
  EXPECT_TRUE(contains(summary, "ended before its tables did"));
  EXPECT_TRUE(contains(summary, "3 precinct-tours not evaluated: their cars reach the car limit of the model"));
}

// The summary page: the contents (without links to sections it has not), the table of the plans
// and the comparison of the page, with none of a command's sections, tables or charts.
TEST(HtmlSummary, HoldsTheContentsThePlansAndTheComparisonOnly) {
  const std::string dir = truv_testing::new_directory();
  const Session s =
      reports_test::example_session({"--html", dir + "/page.html", "--html-summary", dir + "/summary.html"});
  ASSERT_EQ(0, s.status) << s.screen;
  const std::string page = read_file(dir + "/page.html");
  const std::string summary = read_file(dir + "/summary.html");
  const std::string compare = "<section class=\"compare\" id=\"compare\">";
  ASSERT_TRUE(contains(page, compare));
  EXPECT_EQ(page.substr(page.find(compare), page.find("</main>") - page.find(compare)),
            summary.substr(summary.find(compare), summary.find("</main>") - summary.find(compare)));
  EXPECT_TRUE(
      contains(summary, "<li>Command 18: <code>DISP T 4 DAY FRI DIVISION CENTRAL</code> <span class=\"summary\">"));
  EXPECT_TRUE(contains(summary, "<li><a href=\"#plans\">The plans</a></li>"));
  EXPECT_EQ(6, truv_testing::occurrences(summary, "<tr class=\"plan"));
  for (const char* absent : {"<section class=\"command\"", "<table class=\"report\"", "<svg class=\"chart\"",
                             "href=\"#command-"})
    EXPECT_FALSE(contains(summary, absent)) << absent;
  EXPECT_LT(summary.size() * 3, page.size());
}

// The report's curve of a BEST ... CURVE: a step a line, its car hours, objective, saving (none on
// the first step) and gap, as printed.
std::vector<std::vector<std::string>> printed_curve(const std::string& report) {
  std::vector<std::vector<std::string>> steps;
  const std::vector<std::string> lines = truv_testing::lines_of(report);
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return contains(l, "Saved a Car Hour"); });
  if (line == lines.end()) return steps;
  for (++line; line != lines.end(); ++line) {
    std::istringstream words(*line);
    std::vector<std::string> step;
    for (std::string word; words >> word;) step.push_back(word);
    if (step.size() < 3 || step[0].find_first_not_of("0123456789") != std::string::npos) break;
    if (step.size() == 3) step.insert(step.begin() + 2, "");
    steps.push_back(step);
  }
  return steps;
}

// A figure of the page, as single precision, with the two decimals the report prints.
std::string two_decimals(const std::string& figure) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2) << std::stof(figure);
  return text.str();
}

// The points of a path of M and L commands.
std::vector<std::pair<double, double>> path_points(const std::string& d) {
  std::vector<std::pair<double, double>> points;
  const std::regex point("[ML]([-0-9.]+),([-0-9.]+)");
  for (auto m = std::sregex_iterator(d.begin(), d.end(), point); m != std::sregex_iterator(); ++m)
    points.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
  return points;
}

// BEST ... CURVE on example/shifts.db's Friday in MILLS: its section holds the curve as the report
// prints it, a table and a chart whose points are the report's steps, placed along the car hours
// and up the objective in proportion, the five steps of saturated hours above the scale; the budget
// is marked, and BEST's deployment and ALOC's point are those of BEST's line. The summary page has
// its line in the contents only.
TEST(PageSession, BestsCurveIsTheReportsWithTheBudgetAndAlocsPoint) {
  const std::string folder = truv_testing::new_directory();
  const PageRun r = page_run(source_file("example/shifts.db"), "READ\nBEST 204 DAY FRI PRECINCT MILLS F 3 CURVE\nEND\n",
                             {"--html-summary", folder + "/summary.html"});
  ASSERT_EQ(0, r.session.status) << r.session.screen;
  ASSERT_TRUE(contains(r.session.report,
                       " *** BEST    204 Car Hours, objective     1989.50, ALOC     4094.29, gap     .00\n"));
  const std::vector<std::vector<std::string>> steps = printed_curve(r.session.report);
  ASSERT_EQ(7u, steps.size()) << r.session.report;
  EXPECT_TRUE(contains(r.page, "<section class=\"command\" id=\"command-2\">\n<h2>Command 2: <code>BEST 204 DAY FRI "
                               "PRECINCT MILLS F 3 CURVE</code></h2>"));
  const std::string contents_line = "Command 2: <code>BEST 204 DAY FRI PRECINCT MILLS F 3 CURVE</code></a> <span "
                                    "class=\"summary\">a curve of 7 steps, 192 to 204 car hours: BEST 1989.50 "
                                    "call-minutes with 204 car hours, ALOC 4094.29</span>";
  EXPECT_TRUE(contains(r.page, "<li><a href=\"#command-2\">" + contents_line));

  // The table: a row a step, the figures as printed.
  std::string table_rows;
  std::string car_hours, objectives;
  for (const std::vector<std::string>& step : steps) {
    table_rows += "<tr class=\"row\"><th scope=\"row\"><span class=\"mark\"></span>" + step[0] + "</th><td>" +
                  step[1] + "</td><td>" + step[2] + "</td><td>" + step[3] + "</td></tr>\n";
    car_hours += (car_hours.empty() ? "" : " ") + step[0];
  }
  EXPECT_TRUE(contains(r.page, table_rows)) << table_rows;

  // The chart's steps, unrounded, print as the report's.
  const std::vector<std::string> hours_attribute =
      attribute_values(r.page, "svg class=\"chart curve\"", "data-car-hours");
  const std::vector<std::string> objective_attribute =
      attribute_values(r.page, "svg class=\"chart curve\"", "data-objective");
  ASSERT_EQ(1u, hours_attribute.size());
  ASSERT_EQ(1u, objective_attribute.size());
  EXPECT_EQ(car_hours, hours_attribute[0]);
  const std::vector<std::string> objective = split(objective_attribute[0], ' ');
  ASSERT_EQ(steps.size(), objective.size());
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i][1], two_decimals(objective[i])) << i;

  // Placed in proportion: along the car hours from the first step, up the objective from 0 (the
  // frame's bottom) for those below the axis's top; those above sit on the top edge with an arrow.
  const std::smatch frame = [&] {
    std::smatch m;
    std::regex_search(r.page, m, std::regex("<path class=\"frame\" d=\"M[0-9.]+,([0-9.]+)H[0-9.]+V([0-9.]+)H"));
    return m;
  }();
  ASSERT_FALSE(frame.empty());
  const double top_edge = std::stod(frame[1]), bottom_edge = std::stod(frame[2]);
  const double axis_top = std::stod(attribute_values(r.page, "svg class=\"chart curve\"", "data-objective-top")[0]);
  std::smatch line;
  ASSERT_TRUE(std::regex_search(
      r.page, line, std::regex("<g class=\"series\" data-series=\"1\"[^>]*><path class=\"line [^\"]*\" d=\"([^\"]*)\"")));
  const std::vector<std::pair<double, double>> points = path_points(line[1]);
  ASSERT_EQ(steps.size(), points.size());
  const double per_car_hour = (points.back().first - points.front().first) / (204 - 192);
  int above = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_NEAR(points.front().first + per_car_hour * (std::stod(steps[i][0]) - 192), points[i].first, 0.11) << i;
    const double value = std::stod(steps[i][1]);
    if (value > axis_top) {
      ++above;
      EXPECT_NEAR(top_edge, points[i].second, 0.05) << i;
    } else {
      EXPECT_NEAR(bottom_edge - (bottom_edge - top_edge) * value / axis_top, points[i].second, 0.11) << i;
    }
  }
  EXPECT_EQ(5, above) << "the saturated steps";
  EXPECT_GE(axis_top, 4094.29) << "ALOC's point is on the scale";
  EXPECT_TRUE(contains(r.page, ">5 steps above the scale (in the table)</text>"));

  // The budget, BEST's deployment and ALOC's: ALOC's greedy spends 202 of the 204 car hours.
  std::smatch budget;
  ASSERT_TRUE(std::regex_search(r.page, budget, std::regex("<g class=\"budget\" data-car-hours=\"204\"><path "
                                                           "class=\"budget-line\" d=\"M([0-9.]+),")));
  EXPECT_NEAR(points.back().first, std::stod(budget[1]), 0.05) << "BEST spends the whole budget";
  EXPECT_TRUE(contains(r.page, "<g class=\"series best\" data-series=\"3\" data-marker=\"triangle\" "
                               "data-car-hours=\"204\" data-objective=\"" + objective.back() + "\">"));
  std::smatch aloc;
  ASSERT_TRUE(std::regex_search(r.page, aloc, std::regex("<g class=\"series aloc\" data-series=\"2\" data-marker="
                                                         "\"square\" data-car-hours=\"(\\d+)\" data-objective="
                                                         "\"([^\"]*)\">")));
  EXPECT_EQ("4094.29", two_decimals(aloc[2]));
  EXPECT_EQ("202", aloc[1].str());
  EXPECT_TRUE(contains(r.page, ">ALOC with the same budget: 202 car hours, objective 4094.29</text>"));

  const std::string summary = read_file(folder + "/summary.html");
  EXPECT_TRUE(contains(summary, "<li>" + contents_line.substr(0, contents_line.find("</a>")) +
                                    contents_line.substr(contents_line.find("</a>") + 4)));
  EXPECT_FALSE(contains(summary, "chart curve"));
}

// A day that begins at 07:00: the comparison's tour tables give their tours' clock hours, the
// baseline's row first; a --baseline that names no DISP with a table leaves the first DISP the
// baseline, and the page says so.
TEST(PageSession, TheComparisonGivesClockHoursFromTheBaseline) {
  truv_testing::Area area;
  area.clock_hour = 7;
  area.precincts = {{"P1", "D1"}};
  const std::string commands = "READ DAY MON\nDISP T 1\nSET P 3 *1.5\nDISP T 1\nEND\n";
  const PageRun named = page_run(area.text(), commands, {"--baseline", "4"});
  EXPECT_TRUE(contains(named.page, "<caption>TOUR DAY, 07:00-15:00: each DISP against command 4</caption>"));
  EXPECT_TRUE(contains(named.page, "<caption>TOUR NIGHT, 23:00-07:00: each DISP against command 4</caption>"));
  EXPECT_TRUE(contains(named.page, "<tr class=\"first\"><td class=\"name\">Command 4</td>"));
  EXPECT_TRUE(contains(named.page, "<tr class=\"plan baseline\" data-command=\"4\">"));
  EXPECT_TRUE(contains(named.page, ">07:00</text>"));
  const PageRun none = page_run(area.text(), commands, {"--baseline", "3"});
  EXPECT_TRUE(contains(none.page, "<caption>TOUR DAY, 07:00-15:00: each DISP against command 2</caption>"));
  EXPECT_TRUE(contains(none.page, "Command 3, which --baseline names, printed no table: the baseline is the first "
                                  "DISP that did."));
}

// Writes beyond this many bytes fail with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    EXPECT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// A run of these options on several.db that ends at once.
Session run_with_options(const std::vector<std::string>& options) {
  return run_session({source_file("reports/testdata/several.db"), "END\n", {}, options});
}

// Options the program refuses, and the reason it gives.
struct RefusedOptions {
  std::vector<std::string> options;
  std::string error;
};

// Refused before the run: status 2, the reason on the screen, and no report file.
void expect_refused(const std::vector<std::string>& options, const std::string& error) {
  const Session s = run_with_options(options);
  EXPECT_EQ(2, s.status) << error;
  EXPECT_TRUE(contains(s.screen, "truv: " + error)) << s.screen;
  EXPECT_EQ("", s.report) << "no report file is made";
}

TEST(HtmlOption, RefusedBeforeAnyFileIsMadeAndListedInTheHelp) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/exists.html", "kept\n");
  const RefusedOptions cases[] = {
      {{"--html", dir + "/exists.html"}, "the HTML file " + dir + "/exists.html exists; it is never overwritten"},
      {{"--html", dir + "/none/page.html"}, "the HTML file " + dir + "/none/page.html cannot be created"},
      {{"--html", ""}, "the HTML file name is empty"},
      {{"--csv", dir + "/both", "--html", dir + "/both"}, "the HTML file " + dir + "/both is the CSV file"},
  };
  for (const RefusedOptions& c : cases) expect_refused(c.options, c.error);
  EXPECT_EQ("kept\n", read_file(dir + "/exists.html"));
  const Session help = run_with_options({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(contains(help.screen, "--html FILE")) << help.screen;
}

// --hourly-csv is checked with the other file options, before any file is made.
TEST(HourlyCsvOption, RefusedBeforeAnyFileIsMadeAndListedInTheHelp) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/exists.csv", "kept\n");
  const RefusedOptions cases[] = {
      {{"--hourly-csv", dir + "/exists.csv"},
       "the hourly CSV file " + dir + "/exists.csv exists; it is never overwritten"},
      {{"--hourly-csv", dir + "/none/hours.csv"}, "the hourly CSV file " + dir + "/none/hours.csv cannot be created"},
      {{"--hourly-csv", ""}, "the hourly CSV file name is empty"},
      {{"--csv", dir + "/both", "--hourly-csv", dir + "/both"}, "the hourly CSV file " + dir + "/both is the CSV file"},
      {{"--html", dir + "/both", "--hourly-csv", dir + "/both"}, "the hourly CSV file " + dir + "/both is the HTML file"},
  };
  for (const RefusedOptions& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--csv", dir + "/rows.csv"});
    if (c.options[0] == "--csv") options.resize(4);
    expect_refused(options, c.error);
    EXPECT_FALSE(std::filesystem::exists(dir + "/rows.csv")) << "nor the CSV file";
  }
  EXPECT_EQ("kept\n", read_file(dir + "/exists.csv"));
  const Session help = run_with_options({"--help"});
  EXPECT_TRUE(contains(help.screen, "--hourly-csv FILE")) << help.screen;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The summary page, the plans CSV file and the baseline are checked with the other options, before
// any file is made; --baseline needs a file that compares the plans.
TEST(PlanOptions, RefusedBeforeAnyFileIsMadeAndListedInTheHelp) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/exists.csv", "kept\n");
  const RefusedOptions cases[] = {
      {{"--plans-csv", dir + "/exists.csv"},
       "the plans CSV file " + dir + "/exists.csv exists; it is never overwritten"},
      {{"--plans-csv", ""}, "the plans CSV file name is empty"},
      {{"--html-summary", dir + "/none/s.html"}, "the HTML summary file " + dir + "/none/s.html cannot be created"},
      {{"--html", dir + "/both", "--html-summary", dir + "/both"},
       "the HTML summary file " + dir + "/both is the HTML file"},
      {{"--csv", dir + "/both", "--plans-csv", dir + "/both"}, "the plans CSV file " + dir + "/both is the CSV file"},
      {{"--plans-csv", dir + "/p.csv", "--baseline", "0"}, "--baseline: Value 0 not in range 1 to 2147483647"},
      {{"--plans-csv", dir + "/p.csv", "--baseline", "4th"}, "--baseline: Value 4th not in range 1 to 2147483647"},
      {{"--csv", dir + "/rows.csv", "--baseline", "4"}, "--baseline names the plan the others are compared with: it "
                                                        "needs --html, --html-summary or --plans-csv"},
  };
  for (const RefusedOptions& c : cases) {
    expect_refused(c.options, c.error);
    EXPECT_EQ(std::vector<std::string>{"exists.csv"}, files_in(dir)) << c.error;
  }
  EXPECT_EQ("kept\n", read_file(dir + "/exists.csv"));
  const Session help = run_with_options({"--help"});
  for (const char* option : {"--html-summary FILE", "--plans-csv FILE", "--baseline N"})
    EXPECT_TRUE(contains(help.screen, option)) << help.screen;
}

// The page is written as the run goes: a page that cannot be written whole stops
// the run, as a CSV file does, leaves no file and no temporary file, and is said
// on the report, the screen and the error stream; the run is no success.
TEST(HtmlOption, APageThatCannotBeWrittenWholeLeavesNothingAndIsSaid) {
  const std::string folder = truv_testing::new_directory();
  const std::string path = folder + "/page.html";
  Session s;
  {
    // The report of these commands is below 16000 bytes, their page above.
    const FileSizeLimit limit(16000);
    s = run_session({source_file("reports/testdata/several.db"), "READ\nLIST\nEND\n", {}, {"--html", path}});
  }
  EXPECT_EQ(1, s.status);
  const std::string stop = "The HTML file " + path + " could not be written: File too large - EXECUTION TERMINATED";
  EXPECT_TRUE(contains(s.report, " *** " + stop + "\n")) << s.report;
  EXPECT_TRUE(contains(s.screen, "truv: *** " + stop)) << s.screen;
  const std::string not_made = "\n *** No HTML file " + path + " is made: it could not be written whole (File too large).\n";
  EXPECT_TRUE(s.report.ends_with(not_made)) << s.report;
  EXPECT_TRUE(contains(s.screen, not_made.substr(2))) << s.screen;
  EXPECT_FALSE(contains(s.report, "Maximum size of CURRENT-DATA")) << "the run stopped after the LIST";
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
