// For the export's tests: the example police area's session (the example's
// command file on its DATABASE) with extra options, and the rows its report
// prints, read back from the report's text.
#pragma once

#include <string>
#include <vector>

#include "testing/session.h"

namespace reports_test {

// The example session; its WRITE saves the plan in a folder of its own.
truv_testing::Session example_session(const std::vector<std::string>& extra_arguments);

// A row LIST or DISP printed: the command's number in the run (COMMAND-COUNT),
// the table (0 for LIST), the mark, the name (TOTAL for a TOTAL line) and the
// figures as printed, left to right.
struct PrintedRow {
  int command = 0;
  std::string word;  // LIST or DISP
  int table = 0;
  char mark = ' ';
  std::string name;
  std::vector<std::string> figures;
};
std::vector<PrintedRow> printed_rows(const std::string& report);

}  // namespace reports_test
