// The progress line of long work: shown at the keyboard only, once the work has
// run for a second, rewritten in place, and blanked when the work ends.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "model/model.h"

namespace {

using std::chrono::milliseconds;

struct Screen {
  std::istringstream keyboard;
  std::ostringstream out;
  textio::Console console{keyboard, out};
  int keyboard_input = 1;
  std::chrono::steady_clock::time_point now{};
  model::Progress progress;
  Screen() {
    progress.show_on(console, keyboard_input);
    progress.set_clock([this] { return now; });
  }
  // Four steps (the clock is looked at every fourth) at the given time from the start.
  void steps_at(milliseconds t, long long done) {
    now = std::chrono::steady_clock::time_point{} + t;
    for (int i = 0; i < 4; ++i) progress.advance(done);
  }
};

TEST(Progress, ALineAfterASecondRewrittenInPlaceAndBlankedAtTheEnd) {
  Screen s;
  s.progress.begin("car hours placed", 10000);
  s.steps_at(milliseconds(900), 800);
  EXPECT_EQ("", s.out.str()) << "nothing within the first second";
  s.steps_at(milliseconds(1000), 1200);
  EXPECT_EQ("Working:       1200 of      10000 car hours placed", s.out.str());
  s.steps_at(milliseconds(1100), 1300);
  EXPECT_EQ("Working:       1200 of      10000 car hours placed", s.out.str()) << "at most five lines a second";
  s.steps_at(milliseconds(1200), 1400);
  s.progress.end();
  EXPECT_EQ("Working:       1200 of      10000 car hours placed\rWorking:       1400 of      10000 car hours placed\r" +
                std::string(79, ' '),
            s.out.str());
}

TEST(Progress, NothingWhenTheCommandsDoNotComeFromTheKeyboard) {
  Screen s;
  s.keyboard_input = 0;
  s.progress.begin("days met", 70);
  s.steps_at(milliseconds(5000), 10);
  s.progress.end();
  EXPECT_EQ("", s.out.str());
  // Without a console to show it on, the work goes on all the same.
  model::Progress unattached;
  unattached.begin("precincts read", 10);
  for (int i = 0; i < 10; ++i) unattached.advance(i);
  unattached.end();
}

}  // namespace
