#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Until the commit the lines are in a temporary file of the same folder, which
// has no name where the file system allows it (here, where the tests run) and
// else a hidden one; the commit gives them the name, closes the channel and
// leaves nothing else.
TEST(Channel, AStagedFileIsSeenOnlyWhenComplete) {
  using Temporary = textio::Channel::Temporary;
  for (const Temporary temporary : {Temporary::unnamed_where_possible, Temporary::named}) {
    const bool named = temporary == Temporary::named;
    SCOPED_TRACE(named ? "named" : "unnamed");
    const std::string folder = new_folder("staged");
    const std::string name = folder + "/new.db";
    textio::Channel channel(21);
    ASSERT_TRUE(channel.stage_new_file(name, temporary));
    textio::write_lines(channel, "' first'");
    textio::write_lines(channel, "' second',\\");
    EXPECT_FALSE(fs::exists(name));
    const std::set<std::string> staged = names_in(folder);
    ASSERT_EQ(named ? 1u : 0u, staged.size());
    if (named) {
      EXPECT_EQ('.', staged.begin()->front());
    }
    EXPECT_EQ(named, !channel.staged_name().empty());
    EXPECT_EQ(textio::Channel::Commit::committed, channel.commit_new_file());
    EXPECT_FALSE(channel.is_open());
    EXPECT_EQ(0, channel.error());
    EXPECT_EQ(" first\n second\n", contents(name)) << "the open line is ended";
    EXPECT_EQ(std::set<std::string>{"new.db"}, names_in(folder));
  }
}

// A signal ends the program as it would without the guard, but removes the
// hidden name of every staged file first and writes its line on the report,
// after what the report had written out; a staged file without a name leaves
// nothing anyway.
TEST(ChannelDeathTest, ASignalLeavesNoTemporaryNameAndSaysTheCutOnTheReport) {
  GTEST_FLAG_SET(death_test_style, "fast");
  using Temporary = textio::Channel::Temporary;
  const std::vector<std::pair<int, std::string>> signals = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal_number, signal_name] : signals) {
    SCOPED_TRACE(signal_name);
    const std::string folder = new_folder("signal");
    EXPECT_EXIT(
        {
          textio::Channel report(11);
          if (!report.create_new_file(folder + "/report.txt")) std::_Exit(3);
          report.show_control_characters(true);
          textio::cut_on_signal(report, "' *** Cut by ',A");
          textio::write_lines(report, "' written out'");
          report.flush();
          textio::write_lines(report, "' held back',\\");
          textio::Channel named(21);
          textio::Channel unnamed(22);
          if (!named.stage_new_file(folder + "/one.csv", Temporary::named)) std::_Exit(4);
          if (!unnamed.stage_new_file(folder + "/two.csv")) std::_Exit(5);
          textio::write_lines(named, "' row'");
          named.flush();
          if (names_in(folder).size() != 2) std::_Exit(6);
          std::raise(signal_number);
          std::_Exit(7);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(std::set<std::string>{"report.txt"}, names_in(folder));
    EXPECT_EQ(" written out\n\n *** Cut by " + signal_name + "\n", contents(folder + "/report.txt"));
  }
}

// The scratch file of a page's body never has a name; what it holds is copied
// into the file made from it.
TEST(Channel, AScratchFileIsCopiedAndLeavesNothing) {
  const std::string folder = new_folder("scratch");
  textio::Channel scratch(0), page(0);
  ASSERT_TRUE(scratch.open_scratch_file(folder));
  ASSERT_TRUE(page.stage_new_file(folder + "/page.html"));
  textio::write_lines(scratch, "'<p>body</p>'");
  textio::write_lines(page, "'<head>'");
  ASSERT_TRUE(scratch.copy_scratch_file_to(page));
  textio::write_lines(scratch, "'<p>more</p>'");
  ASSERT_TRUE(scratch.copy_scratch_file_to(page)) << "copied whole again, from its first line";
  textio::write_lines(page, "'</html>'");
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_EQ(textio::Channel::Commit::committed, page.commit_new_file());
  scratch.close();
  EXPECT_EQ("<head>\n<p>body</p>\n<p>body</p>\n<p>more</p>\n</html>\n", contents(folder + "/page.html"));
  EXPECT_EQ(std::set<std::string>{"page.html"}, names_in(folder));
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

namespace {

// A line longer than any form the program reads is refused, not held: the read
// stops after longest_line characters and says why it gave no line.
TEST(Channel, ALineLongerThanAnyFormIsRefusedUnread) {
  const std::string folder = new_folder("long");
  const std::string longest(textio::longest_line, 'A');
  std::ofstream(folder + "/lines.txt") << "short\n" << longest << "\n" << longest << "B\nnever read\n";
  textio::Channel channel(19);
  ASSERT_TRUE(channel.open_existing_file(folder + "/lines.txt"));
  EXPECT_EQ("short", channel.read_line().value());
  EXPECT_EQ(longest, channel.read_line().value()) << "the longest line is still a line";
  EXPECT_FALSE(channel.read_line().has_value());
  EXPECT_TRUE(channel.line_too_long());
  EXPECT_EQ(2, channel.records_read());

  std::istringstream typed("short\n" + longest + "B\n");
  std::ostringstream screen;
  textio::Console console(typed, screen);
  EXPECT_EQ("short", console.read_line().value());
  EXPECT_FALSE(console.line_too_long());
  EXPECT_FALSE(console.read_line().has_value());
  EXPECT_TRUE(console.line_too_long());
}

// A file that cannot be rewound (a pipe, as a shell's <(...) gives) reads again,
// after a rewind, the lines it gave, and goes on where it stopped.
TEST(Channel, APipeIsRewoundToTheLinesItGave) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  const std::string text = "one\r\ntwo\nthree\n";
  ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(ends[1], text.data(), text.size()));
  ::close(ends[1]);
  textio::Channel channel(19);
  ASSERT_TRUE(channel.open_existing_file("/dev/fd/" + std::to_string(ends[0])));
  EXPECT_EQ("one", channel.read_line().value());
  EXPECT_EQ("two", channel.read_line().value());
  channel.rewind();
  EXPECT_EQ(0, channel.records_read());
  for (const std::string_view line : {"one", "two", "three"}) EXPECT_EQ(line, channel.read_line().value());
  EXPECT_FALSE(channel.read_line().has_value());
  channel.rewind();
  EXPECT_EQ("one", channel.read_line().value());
  channel.close();
  ::close(ends[0]);
}

// On the screen and on the report a control character (an escape sequence in a
// name) shows as '?'; a file the program writes for another program keeps it.
TEST(Channel, ControlCharactersShowAsQuestionMarksWhereAPersonReads) {
  const std::string name = "\x1b[31mRED\x7f";
  std::istringstream in;
  std::ostringstream out;
  {
    textio::Console console(in, out);
    textio::write_lines(console, "' ',A", {name});
  }
  EXPECT_EQ("?[31mRED?\n", out.str());
  const std::string folder = new_folder("control");
  {
    textio::Channel report(11), kept(21);
    ASSERT_TRUE(report.create_new_file(folder + "/report.txt"));
    ASSERT_TRUE(kept.create_new_file(folder + "/kept.db"));
    report.show_control_characters(true);
    textio::write_lines(report, "'1',A", {name});
    textio::write_lines(kept, "A", {name});
  }
  EXPECT_EQ("1?[31mRED?\n", contents(folder + "/report.txt")) << "the control column is the layout's";
  EXPECT_EQ(name + "\n", contents(folder + "/kept.db"));
}

}  // namespace
