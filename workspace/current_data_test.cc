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
