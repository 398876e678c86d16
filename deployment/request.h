// What BEST shares with ALOC: the reading and checking of its line, and ALOC's
// deployment from the minimum up, which BEST compares itself with. Private to
// deployment/.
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

// An ALOC, ADD or BEST line read and checked against the loaded data: the
// objective and the budget, with the car hours deployed now over the selection
// added ("*") or taken off ("-*"). On the way the selection is prepared and the
// overlay selection checked, and with `cars_must_be_free` every selected
// precinct's B2 must leave cars free for calls, as the minimum rule needs.
// Nothing, after the REENTER message of the first fault.
// `word_may_follow` is the word a command takes after the objective, if any.
struct Request {
  model::Objective objective;
  int budget = 0;
  bool word_followed = false;
};
std::optional<Request> accepted_request(state::Run& run, bool cars_must_be_free, std::string_view word_may_follow = {});
// ALOC once its line is read and checked: per precinct and day the minimum
// deployment, the marginal values and the rebalancing of the overlay tour, then
// the distribution of what the budget leaves. The minimum deployment stays, with
// its note on `out`, when it exceeds the budget.
void allocate_from_minimum(const Evaluation& evaluation, int budget, textio::Channel& out);

}  // namespace deployment
