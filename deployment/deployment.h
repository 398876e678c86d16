// The commands that decide the cars: ALOC and ADD spend a budget of car hours
// (ALOC from the minimum deployment, ADD on top of the cars deployed now), BEST
// finds the deployment that is provably best for a budget, MEET finds the fewest
// cars that meet a list of service standards, SET changes model parameters of the
// loaded data and prepares the model again, TARGET sets the response targets of
// the service levels.
//
// Each reads the rest of its command line, answers a wrong one, or a run without
// data, with a REENTER message and changes nothing then. They evaluate the
// queueing model, whose car limit ends the command: the command loop puts the
// loaded data back as they were before it.
#pragma once

#include "state/state.h"

namespace deployment {

// ALOC (mode 0, or any mode of 1 or less) and ADD (mode 2 or more).
void aloc_add_command(state::Run& run, int mode);
// BEST: of the deployments of whole cars on the selected tours that give every
// period its minimum cars within the budget, the one of least objective (ties:
// fewer car hours, then the first in precinct, day and tour order), proved the
// least or with the gap to the least printed. Takes ALOC's forms and objectives.
void best_command(state::Run& run);
void meet_command(state::Run& run);
void set_command(state::Run& run);
// TARGET: sets the response targets of the session (run state, which UNDO takes
// back as it takes back the loaded data), or with nothing after it writes them.
void target_command(state::Run& run);

}  // namespace deployment
