#include <gtest/gtest.h>

#include <sstream>

#include "testing/session.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace {

using truv_testing::stop_status;

// A workspace whose storage messages go to the screen, held in a string.
struct Fixture {
  std::istringstream keyboard;
  std::ostringstream out;
  textio::Console console{keyboard, out};
  textio::Channel report{11};
  workspace::CurrentData data{report};
  Fixture() { report.attach_console(console); }
  std::string screen() {
    console.finish();
    return out.str();
  }
};

TEST(Allocate, ClearsMainAndCompanionWordsAndTracksTheHighWaterMark) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  const int first = data.allocate(10);
  EXPECT_EQ(1, first);
  data.set(first, workspace::dr::call_rate, 2.5f);
  data.set(first, workspace::dr::hour_all_busy(1), 0.75f);
  data.discard_data();
  const int again = data.allocate(10);
  EXPECT_EQ(first, again);
  EXPECT_EQ(0.0f, data.get(again, workspace::dr::call_rate));
  EXPECT_EQ(0.0f, data.get(again, workspace::dr::hour_all_busy(1)));
  EXPECT_EQ(11, data.maximum_used());
}

TEST(Allocate, ExactlyTheWordsLeftFailsWithTheStorageMessage) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  data.take_scratch(100);                    // scratch base now 29901
  data.allocate(workspace::current_data_size - 101);  // next free 29900: one word below scratch
  EXPECT_EQ(1, stop_status([&] { data.allocate(1); }));
  EXPECT_EQ("\n*** INSUFFICIENT STORAGE FOR TABLES OR DATA - EXECUTION TERMINATED\n", f.screen());
}

// Outside a command (while the DATABASE is opened) the end of the workspace is a
// stop of the run with status 1; the command loop catches it as the end of one
// command only. Either way the failed allocation has moved nothing.
TEST(Allocate, TheEndOfTheWorkspaceAbandonsTheCommandWithoutMovingTheMarks) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  data.allocate(100);
  bool abandoned = false;
  try {
    data.allocate(workspace::current_data_size);
  } catch (const textio::CommandAbandoned& stop) {
    abandoned = stop.exit_status == 1;
  }
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(101, data.next_free());
  EXPECT_EQ(101, data.maximum_used());
}

// An image holds the words in use of both planes with the fill marks and the
// smoothing switch, and puts them back.
TEST(Image, CopiesTheWordsInUseAndPutsThemBack) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  const int day = data.allocate(workspace::dr::words);
  data.fix_data_start();
  data.set(day, workspace::dr::call_rate, 2.5f);
  data.set(day, workspace::dr::hour_all_busy(3), 0.25f);
  data.set_smoothing_on(1);
  workspace::Image image;
  data.copy_in_use(image);
  EXPECT_EQ(static_cast<std::size_t>(workspace::dr::words + 1), image.main.size());  // word 0 too

  data.set(day, workspace::dr::call_rate, 7.0f);
  data.set(day, workspace::dr::hour_all_busy(3), 0.5f);
  data.set_smoothing_on(0);
  data.discard_data();
  data.allocate(200);
  data.restore(image);
  EXPECT_EQ(2.5f, data.get(day, workspace::dr::call_rate));
  EXPECT_EQ(0.25f, data.get(day, workspace::dr::hour_all_busy(3)));
  EXPECT_EQ(1, data.smoothing_on());
  EXPECT_EQ(1 + workspace::dr::words, data.next_free());
  EXPECT_EQ(1 + workspace::dr::words, data.data_start());
  // The high-water mark stays the run's.
  EXPECT_EQ(1 + workspace::dr::words + 200, data.maximum_used());
  workspace::Image again;
  data.copy_in_use(again);
  EXPECT_EQ(image, again);
}

TEST(TakeScratch, GrowsDownwardAndFailsWhenItMeetsTheTables) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  EXPECT_EQ(workspace::current_data_size - 7, data.take_scratch(8));
  const int remembered = data.scratch_base();
  data.take_scratch(2);
  data.put_back_scratch(remembered);
  EXPECT_EQ(remembered, data.scratch_base());
  data.allocate(100);
  EXPECT_EQ(1, stop_status([&] { data.take_scratch(data.scratch_base() - data.next_free()); }));
  EXPECT_EQ("\n*** INSUFFICIENT TEMPORARY STORAGE - EXECUTION TERMINATED\n", f.screen());
}

TEST(Words, OutsideTheWorkspaceStopsTheRun) {
  Fixture f;
  EXPECT_EQ(1, stop_status([&] { f.data.real(workspace::current_data_size + 1); }));
  EXPECT_EQ(1, stop_status([&] { f.data.set_integer(0, 1); }));
  EXPECT_EQ("\n***INTERNAL ERROR: WORD  30001 IS OUTSIDE CURRENT-DATA - EXECUTION TERMINATED\n"
            "\n***INTERNAL ERROR: WORD      0 IS OUTSIDE CURRENT-DATA - EXECUTION TERMINATED\n",
            f.screen());
}

TEST(Words, NamesAreBlankFilledAndFoundWhole) {
  Fixture f;
  workspace::CurrentData& data = f.data;
  const int table = data.allocate(24);
  data.set_name(table, "MON");
  data.set_name(table + 8, "TUESDAYS");
  data.set_name(table + 16, "MON");
  EXPECT_EQ("MON     ", data.name(table));
  EXPECT_EQ(1, workspace::find_name(data, "MON", table, 3));
  EXPECT_EQ(2, workspace::find_name(data, "TUESDAYSX", table, 3)) << "compared by the first 8 characters";
  EXPECT_EQ(0, workspace::find_name(data, "MO", table, 3));
  const int words = data.allocate(3);
  data.set_integer(words, 4);
  data.set_integer(words + 1, 9);
  data.set_integer(words + 2, 4);
  EXPECT_EQ(3, workspace::find_word(data, 4, words, 3)) << "the last equal entry wins";
  EXPECT_EQ(0, workspace::find_word(data, 5, words, 3));
}

}  // namespace
