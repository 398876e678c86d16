// TARGET: the response-time targets of the session, in minutes, one for all
// priorities or one for each; the share of calls reached within them is the
// service level of DISP's table 6, MEET's standards 16 to 19 and objective 4.
#include <string_view>

#include "deployment/deployment.h"
#include "language/language.h"
#include "model/model.h"
#include "textio/textio.h"

namespace deployment {

namespace {

constexpr std::string_view targets_in_force =
    "/,' Response targets in minutes: PRTY1',F7.1,', PRTY2',F7.1,', PRTY3',F7.1";
constexpr std::string_view invalid_target_specification =
    "/,' *** Invalid target specification: TARGET minutes or TARGET (p1 p2 p3) - REENTER'";
constexpr std::string_view invalid_target_value =
    "/,' *** A target is a number of minutes above 0 and below 10000 - REENTER'";

// The most a target may be: beyond it no call waits, and its figure would not
// fit the line that writes the targets.
constexpr float longest_target = 10000;

bool valid_target(float minutes) { return minutes > 0 && minutes < longest_target; }

// Whether the targets ended the command line (a line used up to column 80 has
// ended, and the next command's line stays unread).
bool line_ends(state::Run& run, language::ItemType previous) {
  const language::Item item = language::next_item(run.reader, previous);
  if (item.type == language::ItemType::end_item) return true;
  // A list that is no list has had its message already.
  if (item.type != language::ItemType::error_item) textio::write_lines(run.output, invalid_target_specification);
  return false;
}

}  // namespace

void target_command(state::Run& run) {
  const language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type == language::ItemType::end_item) {
    const model::Targets& t = run.targets;
    textio::write_lines(run.output, targets_in_force, {t.of(1), t.of(2), t.of(3)});
    return;
  }
  if (item.type == language::ItemType::error_item) return;
  if (item.type != language::ItemType::number_list || (item.result1 != 1 && item.result1 != 3)) {
    textio::write_lines(run.output, invalid_target_specification);
    return;
  }
  model::Targets targets;
  for (int p = 1; p <= workspace::priority_classes; ++p) {
    const float minutes = language::list_real(run.data, item.result2, item.result1 == 1 ? 1 : p);
    if (!valid_target(minutes)) {
      textio::write_lines(run.output, invalid_target_value);
      return;
    }
    targets.minutes[static_cast<std::size_t>(p - 1)] = minutes;
  }
  if (!line_ends(run, item.type)) return;
  run.targets = targets;
}

}  // namespace deployment
