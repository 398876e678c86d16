// The DATABASE file: its records, opening it at start-up, and the READ command
// that loads the selected precincts, days and tours into CURRENT-DATA.
//
// A DATABASE that cannot be read as its format says (a missing record, a number
// field that holds no number, a head that breaks the format's rules) stops the
// run with a DATA BASE ERROR message naming the file, the record and the field.
#pragma once

#include <initializer_list>
#include <string_view>

#include "textio/textio.h"

#include "state/state.h"

namespace database {

// Reads the head of the DATABASE, prints the information block, builds the
// permanent tables and fixes DATA-START. Called once, right after the dialogue.
void open_database(state::Run& run);

// READ: discards the loaded data and loads the selected days, tours, divisions
// and precincts. A READ that fails (a refused qualifier, a failed check, a DATA
// BASE ERROR) over data loaded before it is not carried out: the command loop
// puts those data back. The first READ's fatal failures stop the run, its
// refusals leave no data loaded.
void read_command(state::Run& run);

// WRITE: saves the selected loaded data, as they now stand, as a new DATABASE
// whose name and title are asked on the console.
void write_command(state::Run& run);

// Reads the records one layout takes. `what` names the record for the messages.
textio::Record read_database_record(state::Run& run, std::string_view layout, std::string_view what);
// Reads and discards n records.
void skip_records(state::Run& run, int n, std::string_view what);
[[noreturn]] void database_error(state::Run& run, int record, std::string_view problem);
// The message of a DATABASE that cannot be read on, then the end of the run, or
// of the READ alone when data were loaded before it.
[[noreturn]] void database_stop(state::Run& run, std::string_view layout,
                                std::initializer_list<textio::Value> values = {});

}  // namespace database
