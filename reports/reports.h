// The reports: LIST shows the loaded inputs, DISP the five tables of
// performance measures.
//
// Both read the rest of their command line, answer a wrong one or a run without
// data with a REENTER message, and give back the command's lists on every path.
// LIST only reads the workspace. DISP runs the queueing model for tables 3, 4
// and 5 (with smoothing on it rewrites the days' hourly all-busy words), so the
// model's car limit can stop the run in the middle of a table.
#pragma once

#include <string>

#include "state/state.h"

namespace reports {

void list_command(state::Run& run);
void disp_command(state::Run& run);
// Opens the CSV export of DISP's rows on a new file and writes its header line;
// false, leaving the file alone, when it exists or cannot be made. Once open,
// every row DISP prints, AVERAGE rows included, is also a line of the file:
// table,day,tour,precinct,row,column_1..column_8, values unrounded.
bool open_csv(state::Run& run, const std::string& path);

}  // namespace reports
