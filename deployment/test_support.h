// Shared by the deployment tests: whole sessions on a DATABASE text, and the
// pieces of the report they are compared with. Expected report text marks the end
// of each line with '|', so that trailing blanks show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testing/session.h"

namespace deployment_test {

inline std::string marked(std::string_view text) {
  std::string plain;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    EXPECT_TRUE(!line.empty() && line.back() == '|') << "unmarked line: " << line;
    plain += std::string(line.substr(0, line.empty() ? 0 : line.size() - 1)) + "\n";
    start = end + 1;
  }
  return plain;
}

// A command as the report shows it: the loop's empty line and heading, then the echo.
inline std::string command(std::string_view line) { return " \n\n Command:\n" + truv_testing::echo(line) + "\n"; }
// What the command loop adds after LIST.
inline constexpr std::string_view after_list = " \n";
inline constexpr std::string_view end_of_input =
    " \n\n Command:\n\n *** The command input has ended without an END command - EXECUTION TERMINATED\n";

// The report from the first command on: what comes before it describes the
// DATABASE, which these tests do not change.
inline std::string from_first_command(const std::string& report) {
  const std::size_t at = report.find(" \n\n Command:\n");
  return at == std::string::npos ? report : report.substr(at);
}

inline truv_testing::Session session(const std::string& database, std::string_view commands) {
  return truv_testing::run_session({database, commands});
}

}  // namespace deployment_test
