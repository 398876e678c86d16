// The progress line of long work at the keyboard.
#include <algorithm>

#include "model/model.h"

namespace model {

namespace {

// Written over the line before it ('+'), so the screen keeps one line for it.
constexpr std::string_view first_line = "' Working:',I11,' of',I11,1X,A";
constexpr std::string_view next_line = "'+Working:',I11,' of',I11,1X,A";
constexpr std::string_view blank_line = "'+',A";
constexpr int calls_between_looks = 4;
constexpr auto quiet_time = std::chrono::seconds(1);
constexpr auto between_lines = std::chrono::milliseconds(200);

}  // namespace

// Keeps the addresses of both arguments, so they must outlive this object; begin reads the flag
// afresh.
void Progress::show_on(textio::Console& console, const int& keyboard_input) {
  console_ = &console;
  keyboard_input_ = &keyboard_input;
}

std::chrono::steady_clock::time_point Progress::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void Progress::begin(std::string_view unit, long long total) {
  // Blanks a line left by earlier work and clears shown_, so the new work starts with first_line.
  end();
  working_ = console_ != nullptr && keyboard_input_ != nullptr && *keyboard_input_ == 1;
  if (!working_) return;
  unit_ = unit;
  total_ = total;
  calls_ = 0;
  started_ = now();
}

void Progress::advance(long long done) {
  // A step of long work is a safe point for Ctrl-C.
  textio::abandon_if_interrupted();
  if (!working_ || ++calls_ < calls_between_looks) return;
  calls_ = 0;
  const auto t = now();
  if (t - started_ < quiet_time || (shown_ && t - shown_at_ < between_lines)) return;
  const auto shown = [](long long count) { return static_cast<int>(std::clamp<long long>(count, 0, 2147483647)); };
  textio::write_lines(*console_, shown_ ? next_line : first_line, {shown(done), shown(total_), unit_});
  shown_ = true;
  shown_at_ = t;
}

void Progress::end() {
  // shown_ is set only while working_, so console_ is not null here.
  if (shown_) textio::write_lines(*console_, blank_line, {std::string(79, ' ')});
  shown_ = false;
  working_ = false;
}

}  // namespace model
