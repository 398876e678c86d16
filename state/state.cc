#include "state/state.h"

#include <cstring>

namespace state {

namespace {
constexpr std::string_view no_answer =
    "/,' *** The keyboard input ended while a question was asked - EXECUTION TERMINATED'";
constexpr std::string_view answer_layout = "50A1";
constexpr std::string_view message_layout = "/,A";

std::string trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
}  // namespace

std::string unwritten_file(const Run& run) {
  const auto message = [](std::string_view which, const textio::Channel& channel) {
    return " *** The " + std::string(which) + " " + channel.name() + " could not be written: " +
           std::strerror(channel.error()) + " - EXECUTION TERMINATED";
  };
  if (run.output.error() != 0) return message("report file", run.output);
  if (run.csv.error() != 0) return message("CSV file", run.csv);
  if (run.html.error() != 0) return message("HTML file", run.html);
  return {};
}

void stop_if_a_file_is_unwritten(Run& run) {
  const std::string message = unwritten_file(run);
  if (message.empty()) return;
  textio::write_lines(run.console, message_layout, {message});
  if (run.output.error() == 0 && !run.output.is_console()) {
    textio::write_lines(run.output, message_layout, {message});
    run.output.flush();
  }
  textio::stop_run(1);
}

Run::Run(textio::Console& console_in, const Limits& limits)
    : console(console_in), data(output, limits.workspace_words), evaluator(output, limits.car_limit) {
  keyboard.attach_console(console);
  evaluator.progress().show_on(console, keyboard_input);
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
