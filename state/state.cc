#include "state/state.h"

namespace state {

namespace {
constexpr std::string_view no_answer =
    "/,' *** The keyboard input ended while a question was asked - EXECUTION TERMINATED'";
constexpr std::string_view answer_layout = "50A1";

std::string trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
}  // namespace

Run::Run(textio::Console& console_in, const Limits& limits)
    : console(console_in), data(output, limits.workspace_words), evaluator(output, limits.car_limit) {
  keyboard.attach_console(console);
}

std::string ask(Run& run, std::string_view question) {
  textio::write_lines(run.console, question);
  const textio::Record answer = textio::read_record(run.keyboard, answer_layout);
  if (answer.status != textio::Record::Status::ok) {
    textio::write_lines(run.console, no_answer);
    textio::stop_run(1);
  }
  return trimmed(answer.values[0].text());
}

}  // namespace state
