// The import of the calls a dispatch system recorded: `truv import` makes a new
// DATABASE whose demand figures (call rates, hourly shares, service times and
// their hourly factors, the priority and dispatch fractions of every tour) are
// what the calls give. The rest comes from a template DATABASE, or, for a new
// area, from a CSV file of its precincts and the tours named on the command line.
//
// The tool runs beside a TRUV session, not in one: it reads and writes files and
// needs no run state.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace import_calls {

// Runs `truv import` with the arguments after the word import. The summary goes
// to `out`, the reason for a refusal to `err`. Exit status: 0 when the new
// DATABASE is written; 1 when the calls cannot be used as they are (too many bad
// rows, a file not read to its end, figures READ would refuse), the memory ran
// out or the file could not be written; 2 for a wrong option, an input file that
// does not fit or an output that cannot be made. Whenever it is not 0, no file
// is left behind, whatever ends the run.
int run_import(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace import_calls
