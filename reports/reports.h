// The reports: LIST shows the loaded inputs, DISP the five tables of
// performance measures.
#pragma once

#include <string>

namespace shell {
struct Run;
}

namespace reports {

void list_command(shell::Run& run);
void disp_command(shell::Run& run);
// Opens the CSV export of DISP's rows on a new file; false when it cannot be made.
bool open_csv(shell::Run& run, const std::string& path);

}  // namespace reports
