/*
 * Runs the example session and turns its printed report back into rows. The parser walks the lines
 * once, carrying the command count, the command's word and the current table, which together
 * decide how a line's columns are cut. Lines that yield no name or no figures are dropped.
 */
#include "reports/example_report.h"

#include <sstream>

namespace reports_test {

namespace {

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// The blank-separated words of a text when every one is a figure (digits, a
// point, a sign, the colons of a time, the asterisks of a field too narrow).
std::vector<std::string> figures_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    // One word with any other character empties the whole result, so "12.5 99:99" gives two
    // figures but "CARS 12.5" gives none.
    if (word.find_first_not_of("0123456789.:-*") != std::string::npos) return {};
    words.push_back(word);
  }
  return words;
}

}  // namespace

truv_testing::Session example_session(const std::vector<std::string>& extra_arguments) {
  const std::string plan = truv_testing::new_directory() + "/metro-plan.db";
  return truv_testing::run_session({truv_testing::source_file("example/area.db"),
                                    truv_testing::source_file("example/commands.txt"), plan + "\n\n",
                                    extra_arguments});
}

std::vector<PrintedRow> printed_rows(const std::string& report) {
  std::vector<PrintedRow> rows;
  const std::vector<std::string> lines = truv_testing::lines_of(report);
  int command = 0;
  std::string word;
  int table = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == " Command:") {
      ++command;
      // The command's echo follows the marker line, and its first four characters name it: "DISP T
      // 1" gives DISP.
      word = i + 1 < lines.size() ? trimmed(lines[i + 1]).substr(0, 4) : "";
      // A table number must not carry over; DISP rows count only after a TABLE line of their own
      // command.
      table = 0;
      ++i;  // the echo
      continue;
    }
    if (word == "DISP" && line.starts_with(" TABLE ")) {
      table = line[7] - '0';
      continue;
    }
    PrintedRow row;
    row.command = command;
    row.word = word;
    row.table = table;
    if (word == "LIST" && line.size() > 14 && line.starts_with("      ")) {
      // 6X,A8 and the figures.
      row.name = trimmed(line.substr(6, 8));
      row.figures = figures_of(line.substr(14));
      if (line[6] == ' ') continue;
    } else if (word == "DISP" && table != 0 && line.starts_with("  TOTAL")) {
      // Tested ahead of the general DISP case because the figures here start at column 7, not 10.
      row.name = "TOTAL";
      row.figures = figures_of(line.substr(7));
    } else if (word == "DISP" && table != 0 && line.size() > 10) {
      // ' ',A1,A8 and the figures.
      row.mark = line[1];
      row.name = trimmed(line.substr(2, 8));
      row.figures = figures_of(line.substr(10));
    }
    if (!row.name.empty() && !row.figures.empty()) rows.push_back(row);
  }
  return rows;
}

}  // namespace reports_test
