// Where the messages of MEET and SET put what they speak of, and how they show
// effective cars. Private to deployment/.
#pragma once

#include <string>

#include "state/state.h"

namespace deployment {

// A precinct record, by its level's word and its name: "PRECINCT HARBOR".
std::string precinct_place(const state::Run& run, int precinct);
// A day record of a precinct: "PRECINCT HARBOR on DAY MON".
std::string day_place(const state::Run& run, int precinct, int day);
// Effective cars with one decimal, as wide as the figure: "35.5".
std::string shown_cars(float cars);

}  // namespace deployment
