// The arguments of ALOC and ADD, read from the rest of the command line: the
// budget in one of its forms, the level qualifiers and the objective after F.
// Private to deployment/: every command that spends car hours with an objective
// reads its line with it.
#pragma once

#include <optional>
#include <string_view>

#include "model/model.h"
#include "state/state.h"

namespace deployment {

// How the budget combines with the car hours deployed now over the selection.
enum class BudgetSign {
  plain = 0,                // the budget alone
  current_total = 1,        // "*": the car hours deployed now, less an optional m
  less_current_total = -1,  // "-*": the budget less the car hours deployed now
};

struct AlocArguments {
  int budget = 0;
  BudgetSign sign = BudgetSign::plain;
  model::Objective objective;
  bool word_followed = false;  // the one word that may follow the objective did
};

// Reads `budget [-*] [level qualifiers] F objective` or `* [m] [level
// qualifiers] F objective` after the command word, leaving the selection lists
// in the directory. Nothing but blanks (and the noise words) may follow the
// objective: a word there, most often a qualifier typed after F, is refused,
// except `word_may_follow` when a command takes one (alone, as the last word).
// Every fault is reported with its REENTER message and gives nothing; no loaded
// data are looked at or changed.
std::optional<AlocArguments> read_aloc_arguments(state::Run& run, std::string_view word_may_follow = {});

}  // namespace deployment
