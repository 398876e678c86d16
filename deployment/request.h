// What BEST shares with ALOC besides the reading of its line: the budget with
// the car hours deployed now, the check of B2, and ALOC's deployment from the
// minimum up, which BEST compares itself with. Private to deployment/.
#pragma once

#include <optional>
#include <string_view>

#include "deployment/aloc_arguments.h"
#include "deployment/greedy.h"
#include "state/state.h"
#include "textio/textio.h"

namespace deployment {

// The budget and the car hours deployed now are whole numbers of one word.
inline constexpr std::string_view car_hours_too_large = "/,' *** Number of car hours too large to count - REENTER'";

// The budget with the car hours deployed now over the selection added ("*") or
// taken off ("-*"); nothing when they do not fit a word.
std::optional<int> budget_of(const state::Run& run, const AlocArguments& request);
// Whether every selected precinct's B2 leaves cars free for calls, as the minimum
// rule needs; false after its REENTER message.
bool leaves_cars_free(state::Run& run);
// ALOC once its line is read and checked: per precinct and day the minimum
// deployment, the marginal values and the rebalancing of the overlay tour, then
// the distribution of what the budget leaves. The minimum deployment stays, with
// its note on `out`, when it exceeds the budget.
void allocate_from_minimum(const Evaluation& evaluation, int budget, textio::Channel& out);

}  // namespace deployment
