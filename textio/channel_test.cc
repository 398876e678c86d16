#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/session.h"
#include "textio/textio.h"

namespace {

using truv_testing::FileSizeLimit;

namespace fs = std::filesystem;

// A fresh, empty folder for one test's files.
std::string new_folder(const std::string& test) {
  const std::string folder = ::testing::TempDir() + "/channel_" + test + "_" + std::to_string(::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Every name in the folder, hidden ones too.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// At a terminal the typed line and its Enter show on the screen. An answer to
// a question that is a whole line goes on the line below it, and the next
// output starts on a line of its own; a pipe gets the same bytes, the typed
// lines left out.
TEST(Console, AWholeLineQuestionIsAnsweredOnTheLineBelow) {
  for (const bool interactive : {true, false}) {
    std::istringstream in("NEW\n");
    std::ostringstream out;
    textio::Console console(in, out, interactive);
    textio::write_lines(console, "' New title?'");
    EXPECT_EQ("NEW", console.read_line().value());
    if (interactive) out << "NEW\n";  // what the terminal echoes
    textio::write_lines(console, "'0done'");
    console.finish();
    EXPECT_EQ(interactive ? "New title?\nNEW\n\ndone\n" : "New title?\n\ndone\n", out.str());
  }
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

// Until the commit the lines are under a hidden temporary name in the same folder;
// the commit gives them the name, closes the channel and leaves nothing else.
TEST(Channel, AStagedFileIsSeenOnlyWhenComplete) {
  const std::string folder = new_folder("staged");
  const std::string name = folder + "/new.db";
  textio::Channel channel(21);
  ASSERT_TRUE(channel.stage_new_file(name));
  textio::write_lines(channel, "' first'");
  textio::write_lines(channel, "' second',\\");
  EXPECT_FALSE(fs::exists(name));
  const std::set<std::string> staged = names_in(folder);
  ASSERT_EQ(1u, staged.size());
  EXPECT_EQ('.', staged.begin()->front());
  EXPECT_EQ(textio::Channel::Commit::committed, channel.commit_new_file());
  EXPECT_FALSE(channel.is_open());
  EXPECT_EQ(0, channel.error());
  EXPECT_EQ(" first\n second\n", contents(name)) << "the open line is ended";
  EXPECT_EQ(std::set<std::string>{"new.db"}, names_in(folder));
}

TEST(Channel, StagingRefusesANameThatIsTakenOrCannotBeMade) {
  const std::string folder = new_folder("refused");
  std::ofstream(folder + "/old.db") << "keep me\n";
  fs::create_symlink(folder + "/nowhere", folder + "/link.db");
  fs::create_directory(folder + "/sub");
  const std::set<std::string> before = names_in(folder);
  for (const std::string& name : {folder + "/old.db", folder + "/link.db", folder + "/sub", folder + "/sub/",
                                  folder + "/missing/new.db", std::string()}) {
    textio::Channel channel(21);
    EXPECT_FALSE(channel.stage_new_file(name)) << name;
    EXPECT_FALSE(channel.is_open()) << name;
  }
  EXPECT_EQ(before, names_in(folder)) << "no temporary file is left";
  EXPECT_EQ("keep me\n", contents(folder + "/old.db"));
  EXPECT_TRUE(fs::is_empty(folder + "/sub"));
}

TEST(Channel, AStagedFileNeverReplacesAFileThatAppearedMeanwhile) {
  const std::string folder = new_folder("meanwhile");
  const std::string name = folder + "/new.db";
  textio::Channel channel(21);
  ASSERT_TRUE(channel.stage_new_file(name));
  textio::write_lines(channel, "' mine'");
  std::ofstream(name) << "theirs\n";
  EXPECT_EQ(textio::Channel::Commit::name_taken, channel.commit_new_file());
  EXPECT_FALSE(channel.is_open());
  EXPECT_EQ("theirs\n", contents(name));
  EXPECT_EQ(std::set<std::string>{"new.db"}, names_in(folder));
}

TEST(Channel, AStagedFileClosedBeforeItsCommitLeavesNothing) {
  const std::string folder = new_folder("abandoned");
  {
    textio::Channel channel(21);
    ASSERT_TRUE(channel.stage_new_file(folder + "/one.db"));
    textio::write_lines(channel, "' one'");
    channel.close();
    EXPECT_TRUE(fs::is_empty(folder));
    ASSERT_TRUE(channel.stage_new_file(folder + "/two.db"));
    textio::write_lines(channel, "' two'");
  }  // the channel ends, as when a stop unwinds the command
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(Channel, AFailedWriteIsKeptAndTheStagedFileLeavesNothing) {
  const std::string folder = new_folder("failed");
  textio::Channel channel(21);
  ASSERT_TRUE(channel.stage_new_file(folder + "/new.db"));
  {
    const FileSizeLimit limit(100);
    for (int i = 0; i < 10; ++i) textio::write_lines(channel, "' a line of forty characters, or nearly'");
    channel.flush();  // file lines are held back until a flush
  }
  EXPECT_EQ(EFBIG, channel.error());
  EXPECT_EQ(textio::Channel::Commit::write_failed, channel.commit_new_file());
  EXPECT_EQ(EFBIG, channel.error()) << "the first failure is the one kept";
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
