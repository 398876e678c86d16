// ALOC and ADD: spend a budget of car hours on the selected precincts, days and
// tours so as to improve one objective measure of the model. ALOC starts from the
// minimum deployment, ADD from the cars deployed now.
#include <cstdint>
#include <limits>
#include <optional>

#include "allocation/allocation.h"
#include "deployment/aloc_arguments.h"
#include "deployment/deployment.h"
#include "deployment/greedy.h"
#include "deployment/minimum.h"
#include "deployment/request.h"
#include "language/language.h"
#include "state/state.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace deployment {

namespace {

namespace ws = workspace;
namespace dr = workspace::dr;
namespace pr = workspace::pr;
namespace tr = workspace::tr;
using language::ItemType;

constexpr std::string_view invalid_car_hours = "/,' *** Invalid number of car hours to allocate - ','REENTER'";
constexpr std::string_view invalid_objective = "/,' ***Invalid objective function - REENTER'";
constexpr std::string_view invalid_parameter = "/,' ***Invalid objective fundtion parameter(s) - REENTER'";
constexpr std::string_view car_hours_allocated = "/,' *** ',I5,' Car Hours allocated.'";
// Qualifiers typed after the objective would otherwise be passed over, and the
// command would work on the whole loaded area.
constexpr std::string_view words_after_objective =
    "/,' *** Nothing may follow the objective: level qualifiers go before F - REENTER'";
// A budget typed that no deployment could be: said of the number itself.
constexpr std::string_view implausible_budget = "/,' *** The budget ',A,' ',A,' - REENTER.'";
constexpr std::string_view budget_below_0 = "is below 0: a budget is 0 car hours or more";
constexpr std::string_view budget_beyond_a_word = "is more than a word holds: a budget is at most 2147483647 car hours";
// The minimum rule divides by 1 - B2: with B2 of 1 or more no number of cars is enough.
constexpr std::string_view no_car_free = "/,' *** B2 of ',A8,1X,A8,' leaves no car free for calls - REENTER'";

constexpr int function_calls_delayed = 1;
constexpr int last_function = 4;
// The objective function's number among the table letters: F.
constexpr int objective_letter = 4;

// 2^31 is exact in single precision: a real below it in size has an integer
// part that fits a word.
constexpr float word_limit = 2147483648.0f;

std::string_view trimmed(std::string_view name) { return name.substr(0, name.find_last_not_of(' ') + 1); }

// Whether the budget typed (the item read last) is one a deployment could have;
// otherwise its message.
bool plausible_budget(state::Run& run, const language::Item& item) {
  const float typed = language::list_real(run.data, item.result2, 1);
  const std::string_view why = typed < 0.0f ? budget_below_0 : !(typed < word_limit) ? budget_beyond_a_word : "";
  if (why.empty()) return true;
  textio::write_lines(run.output, implausible_budget, {language::item_text(run.reader), why});
  return false;
}

bool begins_with(const std::string& name, std::string_view start) { return name.compare(0, start.size(), start) == 0; }

// Whether a name list's first element, the one at its base (the last name typed;
// for one name, the name), begins with `start`. An empty list has none.
bool names_begin_with(const state::Run& run, const language::Item& item, std::string_view start) {
  return item.result1 >= 1 && begins_with(language::list_name(run.data, item.result2, 1), start);
}

// Whether the objective ended the command line: the next item is its end (a line
// used up to column 80 has ended, and the next command's line stays unread).
bool line_ends_after_objective(state::Run& run, language::ItemType previous, std::string_view word_may_follow,
                               bool& word_followed) {
  language::Item item = language::next_item(run.reader, previous);
  if (item.type == ItemType::end_item) return true;
  if (!word_may_follow.empty() && item.type == ItemType::name_list && item.result1 == 1 &&
      trimmed(language::list_name(run.data, item.result2, 1)) == word_may_follow) {
    word_followed = true;
    item = language::next_item(run.reader, item.type);
    if (item.type == ItemType::end_item) return true;
  }
  // A list that is no list has had its message already.
  if (item.type != ItemType::error_item) textio::write_lines(run.output, words_after_objective);
  return false;
}

}  // namespace

// Steps 1 to 6: the budget in one of its forms, the level qualifiers and the
// objective. Nothing is changed yet; a fault is reported and gives nothing.
std::optional<AlocArguments> read_aloc_arguments(state::Run& run, std::string_view word_may_follow) {
  AlocArguments request;
  using Sign = BudgetSign;
  language::Item item = language::next_item(run.reader, ItemType::command_item);
  if (item.type == ItemType::number_list) {
    if (!plausible_budget(run, item)) return std::nullopt;
    request.budget = language::list_integer(run.data, item.result2, 1);
    item = language::next_item(run.reader, item.type);
    if (item.type == ItemType::name_list) {
      if (!names_begin_with(run, item, "-*")) {
        textio::write_lines(run.output, invalid_car_hours);
        return std::nullopt;
      }
      request.sign = Sign::less_current_total;
      item = language::next_item(run.reader, item.type);
    }
  } else if (item.type == ItemType::name_list && names_begin_with(run, item, "*")) {
    request.sign = Sign::current_total;
    item = language::next_item(run.reader, item.type);
    if (item.type == ItemType::number_list) {
      request.budget = language::list_integer(run.data, item.result2, 1);
      // "*" reallocates the car hours deployed now, or fewer: never more.
      if (request.budget > 0) {
        textio::write_lines(run.output, invalid_car_hours);
        return std::nullopt;
      }
      item = language::next_item(run.reader, item.type);
    }
  } else {
    textio::write_lines(run.output, invalid_car_hours);
    return std::nullopt;
  }

  const language::Qualifiers qualifiers = language::read_level_qualifiers(run.reader, item);
  if (qualifiers.end.type == ItemType::error_item) return std::nullopt;
  if (qualifiers.end.type != ItemType::table_item ||
      qualifiers.end.result1 - run.keywords.kind_start[language::table_letter_kind] != objective_letter) {
    textio::write_lines(run.output, invalid_objective);
    return std::nullopt;
  }
  item = language::next_item(run.reader, qualifiers.end.type);
  if (item.type != ItemType::number_list) {
    textio::write_lines(run.output, invalid_objective);
    return std::nullopt;
  }
  request.objective.function = language::list_integer(run.data, item.result2, 1);
  if (request.objective.function < function_calls_delayed || request.objective.function > last_function) {
    textio::write_lines(run.output, invalid_objective);
    return std::nullopt;
  }
  // The calls delayed have no parameter: further numbers are not read. A delay,
  // response or target objective without one counts all calls.
  if (request.objective.function != function_calls_delayed && item.result1 >= 2) {
    request.objective.priority_class = language::list_integer(run.data, item.result2, 2);
    if (request.objective.priority_class < 0 || request.objective.priority_class > ws::priority_classes) {
      textio::write_lines(run.output, invalid_parameter);
      return std::nullopt;
    }
  }
  if (!line_ends_after_objective(run, item.type, word_may_follow, request.word_followed)) return std::nullopt;
  request.objective.targets = run.targets;
  return request;
}

namespace {

// Step 9: the car hours deployed now over the selection, summed as a real and
// rounded to a whole number; nothing when they do not fit a word.
std::optional<int> current_total(const ws::CurrentData& data, const ws::Directory& dir) {
  float sum = 0.0f;
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day))
        sum += data.get(step.record, tr::actual_cars) * static_cast<float>(ws::tour_hours(data, dir, step.tour).count());
  const float rounded = sum + 0.5f;
  if (!(rounded > -word_limit && rounded < word_limit)) return std::nullopt;
  return static_cast<int>(rounded);
}

// The budget with the current total added ("*") or taken off ("-*").
std::optional<int> budget_of(const state::Run& run, const AlocArguments& request) {
  if (request.sign == BudgetSign::plain) return request.budget;
  const std::optional<int> total = current_total(run.data, run.directory);
  if (!total) return std::nullopt;
  const std::int64_t budget = std::int64_t{request.budget} + static_cast<int>(request.sign) * std::int64_t{*total};
  if (budget < std::numeric_limits<int>::min() || budget > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(budget);
}

bool leaves_cars_free(state::Run& run) {
  for (const int precinct : ws::precincts(run.data, run.directory)) {
    if (!(run.data.get(precinct, pr::b2) < 1.0f)) {
      textio::write_lines(run.output, no_car_free,
                          {run.keywords.level_word(ws::precinct_level), run.data.name(precinct + pr::name)});
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Request> accepted_request(state::Run& run, bool cars_must_be_free, std::string_view word_may_follow) {
  const std::optional<AlocArguments> arguments = read_aloc_arguments(run, word_may_follow);
  if (!arguments) return std::nullopt;
  if (!ws::prepare_selection(run.data, run.directory, run.output)) return std::nullopt;
  if (!ws::check_overlay_selection(run.data, run.directory, run.output)) return std::nullopt;
  const std::optional<int> budget = budget_of(run, *arguments);
  if (!budget) {
    textio::write_lines(run.output, car_hours_too_large);
    return std::nullopt;
  }
  if (cars_must_be_free && !leaves_cars_free(run)) return std::nullopt;
  return Request{arguments->objective, *budget, arguments->word_followed};
}

namespace {

bool overlay_works(const ws::CurrentData& data, const ws::Directory& dir, int day) {
  if (dir.overlay_in_use == 0 || data.get(day, dr::overlay_day) == 0) return false;
  if (data.at(dir.loaded_tour, dir.tours_loaded) == 0) return false;
  return data.get(ws::tour_record(dir, day, dir.tours_loaded), tr::status) == tr::overlay;
}

// Steps 10 and 11 once the line is read and checked.
void deploy(const Evaluation& evaluation, bool aloc, int budget, textio::Channel& out) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  // Step 10, day by day: the minimum deployment (ALOC), the marginal values, the
  // rebalancing of the overlay tour (ALOC). No car count changed before here.
  std::int64_t minimum_total = 0;
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      BridgeList bridge_list;
      if (aloc) {
        bridge_list = set_minimum_period_cars(data, dir, precinct, day);
        // Each day's car hours count with their integer part.
        minimum_total += static_cast<std::int64_t>(set_minimum_tour_cars(data, dir, day));
        allocation::rebuild_period_cars(data, dir, day);
        allocation::rebuild_effective_cars(data, dir, precinct, day);
      }
      set_marginal_values(evaluation, precinct, day);
      if (aloc && overlay_works(data, dir, day)) rebalance_overlay(evaluation, precinct, day, bridge_list.difference());
    }
  }

  // Step 11.
  if (aloc) {
    const std::int64_t remaining = budget - minimum_total;
    if (remaining < 0) {
      // A note, not a failure: the minimum deployment stays although it exceeds the budget.
      const int shown = minimum_total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                          : static_cast<int>(minimum_total);
      textio::write_lines(out, car_hours_allocated, {shown});
      textio::note_wide_figure(out, "I5", static_cast<double>(minimum_total), "Car Hours allocated", "the selection");
      return;
    }
    distribute_car_hours(evaluation, static_cast<int>(remaining), out);
  } else if (budget > 0) {
    distribute_car_hours(evaluation, budget, out);
  }
}

}  // namespace

// ALOC-ADD: steps 1 to 12. A mode of 1 or less is ALOC, 2 or more ADD. The
// dispatch gives back the command's scratch storage on every way out (step 12).
void aloc_add_command(state::Run& run, int mode) {
  const bool aloc = mode <= 1;
  const std::optional<Request> request = accepted_request(run, aloc);
  if (!request) return;
  deploy(Evaluation{run.evaluator, run.data, run.directory, request->objective}, aloc, request->budget, run.output);
}

void allocate_from_minimum(const Evaluation& evaluation, int budget, textio::Channel& out) {
  deploy(evaluation, true, budget, out);
}

}  // namespace deployment
