// The page of a run: the parts LIST and DISP add while they run (their headings,
// their tables with the figures as printed, the charts), which go out to the
// page's body at once, and the one self-contained HTML file made of its head,
// its contents, the body and the comparison when the run ends.
#include "reports/html.h"

#include <filesystem>

#include "reports/reports.h"
#include "reports/tables.h"
#include "textio/textio.h"

namespace reports {

namespace {

// The layout write_page_text hands to write_lines for every line, with one text as its value.
constexpr std::string_view page_line = "A";

// Everything inline: the page opens anywhere, on paper too, and fetches nothing.
// On paper it is black on white, nothing breaks inside a table or a chart, and
// tables and charts keep within the width of an A4 or a Letter page.
constexpr std::string_view style = R"(body {
  font-family: "DejaVu Sans", Arial, sans-serif; font-size: 14px; color: #111; background: #fff;
  margin: 1.5em auto; max-width: 60em; padding: 0 1em;
}
h1 { font-size: 1.5em; margin-bottom: .2em; }
h2 { font-size: 1.15em; margin: 1.8em 0 .3em; border-top: 2px solid #444; padding-top: .5em; }
h2 code { font-size: 1em; }
h3 { font-size: 1em; margin: 1.2em 0 .3em; }
p.note, p.run-name { margin: .2em 0; }
table.report { border-collapse: collapse; margin: .4em 0 1em; font-variant-numeric: tabular-nums; }
table.report caption { text-align: left; font-weight: bold; padding: .2em 0; }
table.report th, table.report td { padding: .15em .45em; border-bottom: 1px solid #ccc; }
table.report thead th { font-size: .8em; font-weight: normal; vertical-align: bottom; text-align: right; max-width: 7em; }
table.report thead th.name { text-align: left; }
table.report td { text-align: right; white-space: nowrap; }
table.report th[scope=row] { text-align: left; font-weight: normal; white-space: nowrap; }
table.report .mark { display: inline-block; width: .8em; }
table.report tr.average th, table.report tr.average td { font-weight: bold; border-top: 1px solid #888; }
table.report tr.total th, table.report tr.total td { font-style: italic; }
figure.chart { margin: .6em 0 1.4em; }
figure.chart figcaption { font-weight: bold; margin-bottom: .2em; }
svg.chart { display: block; width: 100%; max-width: 720px; height: auto; }
svg.chart text { font-size: 11px; fill: #222; }
svg.chart .frame, svg.chart .tick { fill: none; stroke: #666; stroke-width: 1; }
svg.chart .grid { fill: none; stroke: #ddd; stroke-width: 1; }
svg.chart .band-1 { fill: #eef2f8; }
svg.chart .band-2 { fill: #f8f4ea; }
svg.chart .lane { fill: #fff; stroke: #555; stroke-width: 1; }
svg.chart .lane-overlay { fill: #fff; stroke: #555; stroke-width: 1; stroke-dasharray: 4 2; }
svg.chart .load { fill: #9bb7d9; stroke: #4a6f9e; stroke-width: 1; }
svg.chart .cars { fill: none; stroke: #111; stroke-width: 2.2; }
svg.chart .effective { fill: none; stroke: #c0392b; stroke-width: 2; stroke-dasharray: 6 3; }
svg.chart .delayed { fill: #e8a66b; stroke: #9c5a1f; stroke-width: 1; }
svg.chart .queue { fill: none; stroke: #6c3483; stroke-width: 1.8; }
svg.chart .response { fill: none; stroke: #117a65; stroke-width: 1.8; stroke-dasharray: 5 2; }
svg.chart .within-p1 { fill: none; stroke: #196f3d; stroke-width: 2; }
svg.chart .within-all { fill: none; stroke: #b9770e; stroke-width: 1.8; stroke-dasharray: 7 2 2 2; }
svg.chart .saturated-column { fill: #fff; fill-opacity: .55; stroke: #a93226; stroke-width: 1; }
svg.chart .hatch { fill: none; stroke: #a93226; stroke-width: 1.2; }
svg.chart text.saturated-label { font-size: 8px; font-weight: bold; fill: #a93226; }
svg.chart .standard-line { fill: none; stroke: #1a5276; stroke-width: 1.5; stroke-dasharray: 2 2; }
svg.chart text.standard-label { font-size: 10px; fill: #1a5276; }
svg.chart .series-1 { stroke: #1f4e9c; color: #1f4e9c; } svg.chart .series-2 { stroke: #c0392b; color: #c0392b; }
svg.chart .series-3 { stroke: #1e8449; color: #1e8449; } svg.chart .series-4 { stroke: #7d3c98; color: #7d3c98; }
svg.chart .series-5 { stroke: #b9770e; color: #b9770e; } svg.chart .series-6 { stroke: #555; color: #555; }
svg.chart .line { fill: none; stroke-width: 2.2; }
svg.chart .line.effective-line { stroke-width: 1.1; }
svg.chart .dash-2 { stroke-dasharray: 8 3; }
svg.chart .dash-3 { stroke-dasharray: 2 2.5; }
svg.chart .dash-4 { stroke-dasharray: 9 3 2 3; }
svg.chart .marker { fill: #fff; stroke-width: 1.2; }
svg.chart .budget-line { fill: none; stroke: #1a5276; stroke-width: 1.5; stroke-dasharray: 6 3; }
svg.chart text.budget-label { fill: #1a5276; }
svg.chart .above-scale { fill: none; stroke: #a93226; stroke-width: 1.5; }
svg.chart text.marker-number { font-size: 8px; font-weight: bold; fill: currentColor; stroke: none; }
nav.contents { border: 1px solid #bbb; padding: .3em 1em .6em; margin: 1em 0; }
nav.contents h2 { border: none; margin: .4em 0; padding: 0; }
nav.contents ol { margin: 0; padding-left: 1.6em; }
nav.contents li { margin: .15em 0; }
nav.contents .summary { color: #444; }
table.compare { border-collapse: collapse; margin: .2em 0 .8em; font-variant-numeric: tabular-nums; }
table.compare caption { text-align: left; font-weight: bold; padding: .2em 0; }
table.compare th, table.compare td { padding: .1em .45em; border-bottom: 1px solid #ccc; text-align: right; }
table.compare th.name, table.compare td.name { text-align: left; }
table.plans { border-collapse: collapse; margin: .4em 0 .4em; font-variant-numeric: tabular-nums; }
table.plans caption { text-align: left; font-weight: bold; padding: .2em 0; }
table.plans th, table.plans td { padding: .2em .45em; border-bottom: 1px solid #ccc; vertical-align: top; }
table.plans thead th {
  font-size: .8em; font-weight: normal; vertical-align: bottom; text-align: right; max-width: 8em;
}
table.plans th.name { text-align: left; font-weight: normal; }
table.plans td { text-align: right; white-space: nowrap; }
table.plans .run-name, table.plans .plan-note,
table.plans .difference { display: block; font-size: .85em; color: #444; }
table.plans tr.baseline th, table.plans tr.baseline td { font-weight: bold; }
@media print {
  @page { margin: 12mm; }
  body { font-size: 9pt; margin: 0; max-width: none; padding: 0; color: #000; background: #fff; }
  h2 { break-after: avoid; page-break-after: avoid; border-top-color: #000; }
  h3 { break-after: avoid; page-break-after: avoid; }
  table.report, figure.chart, svg.chart { break-inside: avoid; page-break-inside: avoid; }
  table.report th, table.report td { border-bottom-color: #999; color: #000; padding: .1em .35em; }
  svg.chart { max-width: 100%; }
  svg.chart text { fill: #000; }
  svg.chart .band-1 { fill: #eee; }
  svg.chart .band-2 { fill: #fff; }
  svg.chart .load { fill: #bbb; stroke: #000; }
  svg.chart .cars { stroke: #000; }
  svg.chart .effective { stroke: #000; }
  svg.chart .delayed { fill: #888; stroke: #000; }
  svg.chart .queue, svg.chart .response, svg.chart .hatch, svg.chart .standard-line { stroke: #000; }
  svg.chart .within-p1, svg.chart .within-all { stroke: #000; }
  svg.chart text.saturated-label, svg.chart text.standard-label { fill: #000; }
  svg.chart.compare .line, svg.chart.compare .marker, svg.chart.curve .line, svg.chart.curve .marker {
    stroke: #000; color: #000;
  }
  svg.chart.compare .marker, svg.chart.curve .marker { fill: #fff; }
  svg.chart.compare text.marker-number, svg.chart.curve text.marker-number, svg.chart text.budget-label { fill: #000; }
  svg.chart .budget-line, svg.chart .above-scale { stroke: #000; }
  table.plans tr { break-inside: avoid; page-break-inside: avoid; }
  table.plans .run-name, table.plans .plan-note, table.plans .difference { color: #000; }
  nav.contents { break-after: page; page-break-after: always; }
})";

// Marks every chart with the number of its paths the browser has laid out, and
// the page with its number of charts, for a look at the page from outside.
constexpr std::string_view script = R"((function () {
  var charts = document.querySelectorAll("svg.chart");
  for (var i = 0; i < charts.length; i++) {
    var paths = charts[i].querySelectorAll("path"), drawn = 0;
    for (var j = 0; j < paths.length; j++) {
      var box = paths[j].getBBox();
      if (paths[j].getAttribute("d") && (box.width > 0 || box.height > 0)) drawn++;
    }
    charts[i].setAttribute("data-drawn-paths", String(drawn));
  }
  var marks = document.querySelectorAll("svg.chart .saturated .saturated-column");
  for (var k = 0; k < marks.length; k++) {
    var column = marks[k].getBBox();
    marks[k].parentNode.setAttribute("data-box", column.x.toFixed(1) + " " + column.width.toFixed(1));
  }
  // Each series of a comparison or a curve with the colour and dash the browser draws it in (its
  // line's, or its marker's), and its marker.
  var series = document.querySelectorAll("svg.chart.compare g.series, svg.chart.curve g.series");
  for (var s = 0; s < series.length; s++) {
    var line = series[s].querySelector("path.line") || series[s].querySelector("path.marker");
    if (!line) continue;
    var drawn = window.getComputedStyle(line);
    series[s].setAttribute("data-style", drawn.stroke + "|" + drawn.strokeDasharray + "|" +
                           series[s].getAttribute("data-marker"));
  }
  document.body.setAttribute("data-charts", String(charts.length));
})();)";

// Strips blanks at both ends and returns a copy, so the result outlives the buffer it was cut
// from. Tabs and other white space stay. For "  LIST  " start is 2 and end is 5, which gives 4
// characters.
std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  // Text that is empty or all blanks ends here; substr would throw if it were given npos as its
  // start.
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(start, end - start + 1));
}

// The line read last, not necessarily the first line of the command: once a command reads on for
// its lists, this returns the later line. A caller that needs the first line has to take it before
// that.
std::string current_line(const state::Run& run) {
  const auto& columns = run.line.columns;
  // Columns are counted from 1, so element 0 is skipped and the view takes the full width of the
  // line; the blanks that pad it are trimmed off.
  return trimmed(std::string_view(columns.data() + 1, language::line_columns));
}

// The class names are tied to the style sheet, which has rules for tr.average and tr.total; an
// ordinary row has no rule of its own. Renaming one here without the other loses the bold or
// italic. The switch has no default, so a compiler can warn when a new kind is left out.
std::string row_class(PageRow::Kind kind) {
  switch (kind) {
    case PageRow::Kind::average:
      return "average";
    case PageRow::Kind::total:
      return "total";
    case PageRow::Kind::row:
      break;
  }
  return "row";
}

// The table of contents: every command's section, with what a DISP showed,
// and links to the plans and the comparison; on the page a link to each
// section, on the summary page, which has none, its line alone.
std::string contents(const state::Run& run, int exit_status, bool sections_linked) {
  std::string html = "<nav class=\"contents\" aria-label=\"Contents\">\n<h2>Contents</h2>\n<ol>";
  // Sections stand in the order their commands started. The loop must keep a reference to each
  // one, not a copy, because the test for a stopped DISP below compares addresses.
  for (const state::PageSection& section : run.page.sections) {
    const std::string number = std::to_string(section.command);
    const std::string line = "Command " + number + ": <code>" + escaped(section.title) + "</code>";
    // The link's target is the id add_page_part gives the section element, "command-" and the
    // command's number; the two spellings must stay the same.
    html += "\n<li>" + (sections_linked ? "<a href=\"#command-" + number + "\">" + line + "</a>" : line);
    // A missing summary alone does not tell of a stop. The note below also needs a nonzero exit
    // status, a DISP, and the last section of the run, since an earlier command had already given
    // way to a later one. Two sections with equal titles are still told apart, as their addresses
    // differ.
    const bool disp = section.title.starts_with("DISP");
    if (!section.summary.empty())
      html += " <span class=\"summary\">" + escaped(section.summary) + "</span>";
    else if (disp && exit_status != 0 && &section == &run.page.sections.back())
      html += " <span class=\"summary\">stopped before its tables ended</span>";
    html += "</li>";
  }
  // These two links are written whatever sections_linked says, because both pages go on to
  // write_compare_section.
  html += "\n<li><a href=\"#plans\">The plans</a></li>\n<li><a href=\"#compare\">Comparison of the DISPs</a></li>"
          "\n</ol>\n</nav>";
  return html;
}

// The head of a page, its style sheet and its heading, with what the page holds.
void write_page_head(const state::Run& run, textio::Channel& out, std::string_view heading, std::string_view about) {
  // A title that was never set and one that is all blanks both come out empty, and the page then
  // shows neither the suffix in its title element nor the File Name line.
  const std::string title = run.directory.database_title_set == 1 ? trimmed(run.directory.database_title) : "";
  write_page_text(out,
                  "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>TRUV" +
                      (title.empty() ? std::string() : ": " + escaped(title)) + "</title>\n<style>");
  // The style sheet goes out unescaped: HTML decodes no entities inside a style element, so an
  // escaped quote or > would reach the browser as those very characters and spoil the rules.
  write_page_text(out, style);
  // heading and about are put in as HTML, not escaped; both callers pass literals. Text from the
  // DATABASE or the command line would have to go through escaped first, as the title does.
  write_page_text(out, "</style>\n</head>\n<body>\n<header>\n<h1>" + std::string(heading) + "</h1>");
  if (!title.empty()) write_page_text(out, "<p class=\"note\">File Name: " + escaped(title) + "</p>");
  write_page_text(out, "<p class=\"note\">" + std::string(about) + "</p>\n</header>");
}

// The end of a page: how the run ended, and the script.
void write_page_end(textio::Channel& out, int exit_status) {
  // Closes the main element that finish_page and finish_summary_page open after the contents, so
  // this must follow everything that belongs to the page's main part. Any status but 0 counts as a
  // stop.
  write_page_text(out, "</main>\n<footer>\n<p class=\"note\">" +
                           std::string(exit_status == 0 ? "The run ended with END."
                                                        : "The run stopped before END: the page shows what LIST and "
                                                          "DISP had shown by then.") +
                           "</p>\n</footer>\n<script>");
  // The script runs as soon as the browser reaches it and looks for the charts at once, so it has
  // to stand after them. Like the style sheet it is written unescaped.
  write_page_text(out, script);
  write_page_text(out, "</script>\n</body>\n</html>");
}

}  // namespace

// The open file is itself the flag for the option. open_html closes it again when either of its
// two files fails, so a page that could not be set up is not wanted afterwards.
bool page_wanted(const state::Run& run) { return run.html.is_open(); }

bool contents_wanted(const state::Run& run) { return run.html.is_open() || run.html_summary.is_open(); }

// The plans CSV needs the plans' figures even when no page of either kind is written, so it is
// asked for apart from contents_wanted.
bool plans_wanted(const state::Run& run) { return contents_wanted(run) || run.plans_csv.is_open(); }

void write_page_text(textio::Channel& channel, std::string_view text) {
  std::size_t start = 0;
  // The test is <= so that the piece after the last newline is written even when it is empty.
  // "a\nb" gives two lines, "a\n" gives "a" and an empty line, and empty text gives one empty
  // line. Callers therefore leave off the final newline unless they want a blank line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last piece has no newline after it and runs to the end of the text; start then becomes
    // size + 1 below, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    textio::write_lines(channel, page_line, {text.substr(start, end - start)});
    start = end + 1;
  }
}

// A command's parts stand in a section of their own.
void add_page_part(state::Run& run, std::string_view html) {
  // Writes to the body without asking whether a page is open, so the caller checks page_wanted
  // first, as start_page_section does. The html is taken as finished markup: text in it must be
  // escaped already.
  state::Page& page = run.page;
  // The section opens with the command's first part, so a command that adds none leaves no empty
  // section. If command 1's section is open and command 2 adds a part, the first is closed and
  // command-2 opened; command 2's next part finds the numbers equal and is simply appended. 0
  // means no section has been opened yet.
  if (page.open_section != run.command_count) {
    if (page.open_section != 0) write_page_text(run.page_body, "</section>");
    page.open_section = run.command_count;
    write_page_text(run.page_body,
                    "<section class=\"command\" id=\"command-" + std::to_string(run.command_count) + "\">");
  }
  write_page_text(run.page_body, html);
}

// Works one character at a time, so the entities it adds are not escaped again: A<B gives A&lt;B.
// It must be applied exactly once, since a second pass would turn &lt; into &amp;lt; and the page
// would show the entity itself. Both kinds of quote are replaced so that the result also fits
// inside an attribute.
std::string escaped(std::string_view text) {
  std::string safe;
  for (const char c : text) {
    switch (c) {
      case '&':
        safe += "&amp;";
        break;
      case '<':
        safe += "&lt;";
        break;
      case '>':
        safe += "&gt;";
        break;
      case '"':
        safe += "&quot;";
        break;
      case '\'':
        safe += "&#39;";
        break;
      default:
        // A control character has no place in HTML text: it shows as a question mark.
        safe += textio::is_control(c) ? '?' : c;
    }
  }
  return safe;
}

// To be called before the command reads on for its lists: the line is copied here, and the record
// number lets command_text tell later how many lines followed.
CommandLineText command_line_text(const state::Run& run) { return {current_line(run), run.input.records_read()}; }

// To be called once the command's lists are read, while the input still stands at its last line,
// because command_text takes that line and the count of lines from the run as it is now.
void start_page_section(state::Run& run, const CommandLineText& command) {
  start_page_section(run, command_text(run, command));
}

// Meant for one call per command: each call appends an entry to the contents, so a second one
// would list the same command number twice.
void start_page_section(state::Run& run, const std::string& text) {
  const std::string number = std::to_string(run.command_count);
  std::string html = "<h2>Command " + number + ": <code>" + escaped(text) + "</code></h2>";
  if (run.run_name_set == 1) html += "\n<p class=\"run-name\">Run Name: " + escaped(trimmed(run.run_name)) + "</p>";
  if (page_wanted(run)) add_page_part(run, html);
  // Recorded whether or not the page is open, since the summary page lists the commands too and
  // has no body to take them from. The summary starts empty and set_page_summary fills it in
  // later.
  run.page.sections.push_back({run.command_count, text, {}});
}

void set_page_summary(state::Run& run, std::string summary) {
  // The last section may belong to an earlier command, when the running one has started none.
  // Without this test its summary would overwrite that command's; as it is, the text is dropped. A
  // second call for the same command replaces the first summary.
  if (!run.page.sections.empty() && run.page.sections.back().command == run.command_count)
    run.page.sections.back().summary = std::move(summary);
}

std::string command_text(const state::Run& run, const CommandLineText& command) {
  std::string text = command.first_line;
  const int more_lines = run.input.records_read() - command.record;
  if (more_lines > 0) text += (more_lines > 1 ? " ... " : " ") + current_line(run);
  return text;
}

void add_page_heading(state::Run& run, std::string_view text) { add_page_part(run, "<h3>" + escaped(text) + "</h3>"); }

// The whole table is built in memory and added as one part. The first heading stands over the
// names, so the cells of a row begin under the second: with three headings a row needs two cells.
// Nothing here checks the count, and a row with too few or too many falls out of line with its
// headings.
void add_page_table(state::Run& run, const PageTable& table) {
  std::string html = "<table class=\"report\">\n<caption>" + escaped(table.caption) + "</caption>\n<thead><tr>";
  for (std::size_t i = 0; i < table.headings.size(); ++i)
    html += std::string(i == 0 ? "<th class=\"name\" scope=\"col\">" : "<th scope=\"col\">") +
            escaped(table.headings[i]) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const PageRow& row : table.rows) {
    // The mark's span is written even when the mark is a blank. The style sheet gives it a fixed
    // width, so the names of marked and unmarked rows start at the same place.
    html += "<tr class=\"" + row_class(row.kind) + "\"><th scope=\"row\"><span class=\"mark\">" +
            escaped(row.mark == ' ' ? std::string_view() : std::string_view(&row.mark, 1)) + "</span>" +
            escaped(row.name) + "</th>";
    for (const std::string& cell : row.cells) html += "<td>" + escaped(cell) + "</td>";
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>";
  add_page_part(run, html);
}

void add_page_figure(state::Run& run, std::string_view css, std::string_view what, const std::string& svg) {
  const std::string run_name = run_name_text(run);
  // Built as plain text and escaped as a whole below, so what must not be escaped by the caller.
  // With a run name TEST, command 4 gives "Command 4 (TEST): " and then what; without one the
  // brackets are left out.
  const std::string caption = "Command " + std::to_string(run.command_count) +
                              (run_name.empty() ? "" : " (" + run_name + ")") + ": " + std::string(what);
  // css and svg go in as they are: css has to be a plain list of classes, and any text inside the
  // svg must be escaped by whoever drew it.
  add_page_part(run, "<figure class=\"" + std::string(css) + "\">\n<figcaption>" + escaped(caption) +
                         "</figcaption>\n" + svg + "\n</figure>");
}

// The page needs two files. Its contents stand before the body but are not complete until the run
// ends, so the parts are collected in a scratch file and copied behind the contents by
// finish_page.
bool open_html(state::Run& run, const std::string& path) {
  // A path without a folder, such as page.html, has an empty parent; the scratch file then goes to
  // the current folder, which is where the page goes too.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // The scratch file is tried only after the page's own file is staged. If either fails, both
  // channels are closed and the run has no page.
  if (run.html.stage_new_file(path) && run.page_body.open_scratch_file(folder.empty() ? "." : folder.string()))
    return true;
  run.html.close();
  run.page_body.close();
  return false;
}

// One file is enough here: the summary page takes nothing from the commands' finished parts, so it
// needs no scratch body.
bool open_html_summary(state::Run& run, const std::string& path) { return run.html_summary.stage_new_file(path); }

// To be called once, after the last command: it ends the open section, uses up the scratch body
// and closes it, and no part can be added after that.
int finish_page(state::Run& run, int exit_status) {
  textio::Channel& out = run.html;
  write_page_head(run, out, "TRUV: patrol car tables and charts",
                  "Every LIST and DISP of the run, in order, with the figures the report prints, and the curve "
                  "of every BEST ... CURVE. "
                  "A row marked * is a tour the overlay tour bridges, + the overlay tour. Each chart shows a "
                  "precinct's day as it stood when the command ran, after the tables of that day: the busy cars "
                  "its calls keep busy hour by hour, against the cars on duty and the effective cars, with the "
                  "tours as bands; below, the percentage of calls that find all cars busy and of the calls of "
                  "priority 1 and of all calls reached within target (the legend names the targets), and the "
                  "minutes a call waits in queue and, with its travel, until a car arrives. Hatched hours are "
                  "saturated (their delay prints 99:99); after a MEET its standards are drawn as reference lines. "
                  "The comparison at the end sets the plans of the DISPs side by side.");
  write_page_text(out, contents(run, exit_status, true));
  write_page_text(out, "<main>");
  // The last section has no later command to close it. The closing tag goes to the body, not to
  // the page, so it must be written before the body is copied.
  if (run.page.open_section != 0) write_page_text(run.page_body, "</section>");
  // An error of the body ends the page here and goes back to the caller. When the copy fails but
  // the body has no error, the trouble lies with the page's file; the function then goes on and
  // returns 0, and the caller has to look at that channel as well.
  if (!run.page_body.copy_scratch_file_to(out) && run.page_body.error() != 0) return run.page_body.error();
  run.page_body.close();
  // Tests the recorded sections, not the body, so the note appears when no command started a
  // section.
  if (run.page.sections.empty()) write_page_text(out, "<p class=\"note\">The run showed no LIST or DISP.</p>");
  write_compare_section(run, out);
  write_page_end(out, exit_status);
  return 0;
}

// Works from the recorded sections and the kept plans and does not touch the page's body, so it
// runs the same with or without the full page, and before or after finish_page. It returns
// nothing: a failed write shows on the html_summary channel.
void finish_summary_page(state::Run& run, int exit_status) {
  textio::Channel& out = run.html_summary;
  write_page_head(run, out, "TRUV: the plans of a run",
                  "The LIST and DISP commands of the run, the table of the plans its DISPs showed and the "
                  "comparison of the DISPs that showed the same precinct-days, without the tables and charts of "
                  "each precinct-day (the page of the whole run holds them).");
  // No links to the commands here, since this page has no sections with their ids; each command is
  // listed as plain text with its summary.
  write_page_text(out, contents(run, exit_status, false));
  write_page_text(out, "<main>");
  write_compare_section(run, out);
  write_page_end(out, exit_status);
}

}  // namespace reports
