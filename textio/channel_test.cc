#include <gtest/gtest.h>

#include <sstream>

#include "textio/textio.h"

namespace {

// On the screen the control column is not shown: it becomes line breaks.
TEST(Console, CarriageControlBecomesLineBreaks) {
  std::istringstream in;
  std::ostringstream out;
  {
    textio::Console console(in, out);
    textio::write_lines(console, "' first'");
    textio::write_lines(console, "'0second'");
    textio::write_lines(console, "'1third'");
    textio::write_lines(console, "' fourth'");
    textio::write_lines(console, "'+FOURTH'");
  }
  EXPECT_EQ("first\n\nsecond\n\fthird\nfourth\rFOURTH\n", out.str());
}

TEST(Console, OpenLinesContinueWithTheNextOutputOrTheAnswer) {
  std::istringstream in("CON\n");
  std::ostringstream out;
  textio::Console console(in, out);
  textio::write_lines(console, "' Running...',I5,\\", {1});
  textio::write_lines(console, "' Running...',I5,\\", {2});
  textio::write_lines(console, "/,' Name? ',\\");
  EXPECT_EQ("CON", console.read_line().value());
  textio::write_lines(console, "' next'");
  console.finish();
  // The empty record of the prompt layout ends the open counter line.
  EXPECT_EQ("Running...    1Running...    2\nName? \nnext\n", out.str());
}

TEST(Channel, ReportFileKeepsTheControlColumn) {
  const std::string name = ::testing::TempDir() + "/channel_report.txt";
  std::remove(name.c_str());
  {
    textio::Channel channel(11);
    ASSERT_TRUE(channel.create_new_file(name));
    textio::write_lines(channel, "/,' *** Imvalid list format - REENTER.'");
    textio::write_lines(channel, "'0*** INVALID'");
  }
  textio::Channel again(11);
  EXPECT_FALSE(again.create_new_file(name)) << "an existing file is never overwritten";
  textio::Channel input(10);
  ASSERT_TRUE(input.open_existing_file(name));
  EXPECT_EQ("", input.read_line().value());
  EXPECT_EQ(" *** Imvalid list format - REENTER.", input.read_line().value());
  EXPECT_EQ("0*** INVALID", input.read_line().value());
  EXPECT_FALSE(input.read_line().has_value());
  EXPECT_EQ(3, input.records_read());
  input.rewind();
  EXPECT_EQ("", input.read_line().value());
  EXPECT_EQ(1, input.records_read());
  std::remove(name.c_str());
}

TEST(Channel, StopRunThrowsAfterTheMessage) {
  const std::string name = ::testing::TempDir() + "/channel_fatal.txt";
  std::remove(name.c_str());
  textio::Channel channel(11);
  ASSERT_TRUE(channel.create_new_file(name));
  try {
    textio::fatal(channel, "' gone'");
    FAIL();
  } catch (const textio::RunStopped& stop) {
    EXPECT_EQ(1, stop.exit_status);
  }
  std::remove(name.c_str());
}

}  // namespace
