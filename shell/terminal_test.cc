// The keyboard in a pseudo-terminal: Ctrl-C during a command abandons it and the
// session goes on at the next prompt, Ctrl-C at the prompt clears the line, and
// the keyboard's end at a question of WRITE abandons the WRITE.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "testing/session.h"
#include "textio/textio.h"

namespace {

constexpr char ctrl_c = '\x03';
constexpr char ctrl_d = '\x04';

// A child process on a pseudo-terminal, and what its screen has shown.
class Terminal {
 public:
  explicit Terminal(const std::function<void()>& child) {
    pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      child();
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }
  void type(std::string_view keys) { ASSERT_EQ(static_cast<ssize_t>(keys.size()), ::write(fd_, keys.data(), keys.size())); }
  // Reads the screen until `text` shows after what an earlier wait saw, for at
  // most a minute (the sanitizers slow the program down); what it shows before
  // the text is returned too.
  std::string wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      const std::size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        std::string shown = screen_.substr(seen_, at + text.size() - seen_);
        seen_ = at + text.size();
        return shown;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd wanted{fd_, POLLIN, 0};
      if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    ADD_FAILURE() << "the screen never showed '" << text << "'; after the last wait it showed:\n"
                  << screen_.substr(seen_);
    return {};
  }
  // The line editor shows its question before it takes the keyboard key by key;
  // a Ctrl-D typed in that moment reaches it as a NUL (the terminal still reads
  // whole lines then, and keeps its end-of-file mark as that byte), so the
  // keyboard's end waits for the keys to be read one by one. The plain console
  // reads whole lines, where Ctrl-D ends the input at once.
  void type_end_of_input() {
#ifdef TRUV_TEST_LINE_EDITOR
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    termios modes{};
    while (::tcgetattr(fd_, &modes) == 0 && (modes.c_lflag & ICANON) != 0 &&
           std::chrono::steady_clock::now() < deadline)
      ::usleep(1000);
    EXPECT_EQ(0u, modes.c_lflag & ICANON) << "the line editor never took the keyboard";
#endif
    type(std::string(1, ctrl_d));
  }
  int exit_status() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool waited_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

constexpr std::string_view prompt = "Command? ";
constexpr std::string_view interrupted = "*** The command was interrupted (Ctrl-C).";
constexpr std::string_view not_carried_out = "*** The command was not carried out: the loaded data are as they were before it.";
// HARBOR's DAY tour on Monday as LIST shows it, with the DATABASE's 9 cars.
constexpr std::string_view day_tour = "DAY        9.0   7.8";

TEST(Terminal, CtrlCAndTheKeyboardsEndAbandonTheCommandAndTheSessionGoesOn) {
  const std::string folder = truv_testing::new_directory();
  Terminal t([&folder] {
    if (::chdir(folder.c_str()) != 0) return;
    const std::string database = TRUV_SOURCE_DIR "/example/area.db";
    ::execl(TRUV_BINARY, TRUV_BINARY, "--output", "CON", "--input", "CON", "--database", database.c_str(),
            "--car-limit", "1000", static_cast<char*>(nullptr));
  });
  ASSERT_TRUE(t.started());
  t.wait_for(prompt);
  t.type("READ\r");
  t.wait_for(prompt);

  // At the prompt: the line typed is gone, and the prompt comes again.
  t.type("SET P 5 12");
  t.wait_for("SET P 5 12");
  t.type(std::string(1, ctrl_c));
  t.wait_for(prompt);
  t.type("LIST PRECINCT HARBOR DAY MON\r");
  EXPECT_NE(std::string::npos, t.wait_for(prompt).find(day_tour)) << "the SET was never carried out";

  // During a long ALOC (seconds of work with this car limit), once its progress
  // shows: the cars are as before it.
  t.type("ALOC 1200000 F 3\r");
  t.wait_for("Working:");
  t.type(std::string(1, ctrl_c));
  const std::string aloc = t.wait_for(prompt);
  EXPECT_NE(std::string::npos, aloc.find(interrupted)) << aloc;
  EXPECT_NE(std::string::npos, aloc.find(not_carried_out)) << aloc;
  t.type("LIST PRECINCT HARBOR DAY MON\r");
  EXPECT_NE(std::string::npos, t.wait_for(prompt).find(day_tour));

  // At WRITE's question: the keyboard's end, and Ctrl-C; no file is made.
  t.type("WRITE 21\r");
  t.wait_for("Give it a NEW name: ");
  t.type_end_of_input();
  const std::string ended = t.wait_for(prompt);
  EXPECT_NE(std::string::npos, ended.find("*** The keyboard input ended at a question of WRITE: no file is written."))
      << ended;
  EXPECT_NE(std::string::npos, ended.find(not_carried_out)) << ended;
  t.type("WRITE 21\r");
  t.wait_for("Give it a NEW name: ");
  t.type("harbor");
  t.wait_for("harbor");
  t.type(std::string(1, ctrl_c));
  EXPECT_NE(std::string::npos, t.wait_for(prompt).find(interrupted));
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "neither WRITE left a file";

  t.type("END\r");
  t.wait_for("Stop - Program terminated.");
  EXPECT_EQ(0, t.exit_status());
}

// Without the line editor the console reads the terminal itself: Ctrl-C at the
// prompt asks again, and elsewhere ends the read with the interrupt noted.
TEST(Terminal, PlainReadsEndAtCtrlC) {
  Terminal t([] {
    textio::Console console(std::cin, std::cout, true, false);
    textio::InterruptCatcher interrupts;
    const auto read = [&console] {
      const std::optional<std::string> line = console.read_line();
      std::cout << (line ? "[line " + *line + "]" : textio::interrupt_pending() ? "[interrupted]" : "[end]") << "\n";
      std::cout.flush();
      textio::clear_interrupt();
    };
    console.set_interrupt_asks_again(true);
    textio::write_lines(console, "' Command? ',\\");
    read();
    console.set_interrupt_asks_again(false);
    textio::write_lines(console, "' Name? ',\\");
    read();
    textio::write_lines(console, "' Name? ',\\");
    read();
    std::cout.flush();
    ::_exit(0);
  });
  ASSERT_TRUE(t.started());
  t.wait_for("Command? ");
  t.type("SET P");
  t.wait_for("SET P");
  t.type(std::string(1, ctrl_c));
  t.wait_for("Command? ");
  t.type("LIST\r");
  t.wait_for("[line LIST]");
  t.wait_for("Name? ");
  t.type(std::string(1, ctrl_c));
  t.wait_for("[interrupted]");
  t.wait_for("Name? ");
  t.type(std::string(1, ctrl_d));
  t.wait_for("[end]");
  EXPECT_EQ(0, t.exit_status());
}

}  // namespace
