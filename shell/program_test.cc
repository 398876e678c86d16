#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "shell/shell.h"
#include "testing/session.h"

namespace {

using truv_testing::echo;
using truv_testing::expect_same_lines;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::source_file;

// What one call of run_program left behind: its exit status and all it wrote to the out and err
// streams. The report is in screen too when it goes to CON.
struct Dialogue {
  int status;
  std::string screen;
  std::string errors;
};

// The keyboard text answers the questions in the order output, input, DATABASE, skipping those an
// option answers; commands follow in the same text when the input is CON. The console is run as
// not interactive.
Dialogue run_dialogue(const std::string& keyboard, std::vector<std::string> arguments = {}) {
  std::istringstream in(keyboard);
  std::ostringstream out, err;
  const int status = shell::run_program(arguments, in, out, err, false);
  return {status, out.str(), err.str()};
}

// The start of a report as far as the error checking line. An empty title_line leaves out the
// title together with its blank line, for a DATABASE without a title.
std::string model_title_and_information(std::string_view title_line, std::string_view checking) {
  std::string text = "\n\n\n                          TRUV\n\n\n\n Information about your input DATABASE:\n";
  if (!title_line.empty()) text += "\n" + std::string(title_line) + "\n";
  text += "\n" + std::string(checking) + "\n";
  return text;
}

// Three of the five lines are refused for different reasons: lower case, blank, and FOR, which is
// a keyword but a qualifier and no command. Refused lines still count, so the progress counter
// reaches 5.
TEST(Session, InformationBlockHeadrAndEnd) {
  const Session s = run_session({source_file("shell/testdata/titled.db"), "HEADR  TEST RUN\nread\n  \nFOR CARS\nEND\n"});
  EXPECT_EQ(0, s.status);
  std::string title = " File Name: SAMPLE AREA";
  // The title line is filled with blanks to 72 columns: 12 for the label and 60 for the title.
  title.resize(72, ' ');
  const std::string command = " \n\n Command:\n";
  expect_same_lines(model_title_and_information(title, " Error checking is ON for READ commands.") + "  \n" +
                        command + echo("HEADR  TEST RUN") + "\n" + command + echo("read") +
                        "\n\n ***Invalid Command - REENTER in UPPER CASE.\n" + command + echo("") +
                        "\n\n ***Invalid Command - REENTER in UPPER CASE.\n" + command + echo("FOR CARS") +
                        "\n\n ***Invalid Command - REENTER in UPPER CASE.\n" + command + echo("END") +
                        // The open-time tables: day names 16, day slots 2, periods 3 x 3,
                        // tour names 16, tour periods and slots 3 x 2, tour hours 2 x 2, divisions 16.
                        "\n\n Maximum size of CURRENT-DATA was    70 Words\n\n",
                    s.report);
  // Report and commands in files: the screen shows only the progress counter.
  EXPECT_NE(std::string::npos, s.screen.find("Running...    1Running...    2Running...    3Running...    4"
                                               "Running...    5\nStop - Program terminated.\n"));
}

TEST(Session, HeadrNamesTheRunInListings) {
  // Sixty characters from the blank after the word; the rest of the line is not read.
  const Session s = run_session({source_file("shell/testdata/titled.db"),
                                 "HEADR   WEEKDAY PLAN 3\nLIST\nHEADR\nLIST PRECINCT (A\nEND\n"});
  // Three blanks follow HEADR in the command and belong to the name, so four stand after the colon
  // here, one of them from the label. The label's 11 columns and the 60 of the name make 71.
  std::string run_name = " Run Name:    WEEKDAY PLAN 3";
  run_name.resize(71, ' ');
  std::string file_name = " File Name: SAMPLE AREA";
  file_name.resize(72, ' ');
  // No READ came before, so LIST is refused, but after it has printed both headings.
  EXPECT_NE(std::string::npos, s.report.find(echo("LIST") + "\n\n" + run_name + "\n" + file_name + "\n\n"
                                                                                                   " *** No prior READ command - REENTER.\n"))
      << s.report;
  // A HEADR at the end of its line names the run with blanks; LIST prints its headings
  // before it reads the rest of its line.
  EXPECT_NE(std::string::npos, s.report.find(echo("LIST PRECINCT (A") + "\n\n Run Name: " + std::string(60, ' ') +
                                             "\n" + file_name + "\n\n *** Invalid NAME LIST element - REENTER.\n"))
      << s.report;
}

// An escape sequence in the DATABASE's title and names, or in a command line,
// shows as '?' on the screen and in the report: the planner's terminal is never
// steered by the files it shows.
TEST(Session, ControlCharactersInNamesAndTitlesShowAsQuestionMarks) {
  std::string database = source_file("reports/testdata/single.db");
  database.replace(database.find("SINGLE SECTOR"), 13, "\x1b[31mAREA\x07");
  database.replace(database.find("\nEARLY   "), 9, "\nE\x1b[1mY  ");  // a tour name, 8 columns
  for (const bool on_screen : {false, true}) {
    const Session s = run_session({database, "HEADR \x1b]0;X\nREAD\nLIST\nEND\n", {}, {}, on_screen});
    const std::string shown = on_screen ? s.screen : s.report;
    EXPECT_EQ(0, s.status) << shown;
    EXPECT_EQ(std::string::npos, (s.screen + s.report).find_first_of("\x1b\x07")) << shown;
    EXPECT_TRUE(truv_testing::contains(shown, "File Name: ?[31mAREA?")) << shown;
    EXPECT_TRUE(truv_testing::contains(shown, "Run Name:  ?]0;X")) << shown;
    EXPECT_TRUE(truv_testing::contains(shown, "E?[1mY")) << shown;
  }
}

// This DATABASE has no title, hence the empty first argument below. It also turns error checking
// off and smoothing on, which adds a line to the report and advice on the screen.
TEST(Session, SmoothingTextsAndErrorCheckingOff) {
  const Session s = run_session({source_file("shell/testdata/smoothing.db"), "END\n"});
  EXPECT_EQ(0, s.status);
  expect_same_lines(model_title_and_information("", " Error checking is OFF for READ commands.") +
                        "\n Your DATABASE sets the program to perform SMOOTHING between hours.\n  \n \n\n Command:\n" +
                        echo("END") + "\n\n Maximum size of CURRENT-DATA was    42 Words\n\n",
                    s.report);
  // The advice goes to the screen, with the DATABASE's word for tours.
  EXPECT_NE(std::string::npos, s.screen.find("\nWith SMOOTHING on, do not select any particular TOUR    \n"
                                               "in READ Commands.  (Okay to select in other TRUV Commands.)\n"));
}

TEST(Session, EndOfCommandInputStopsWithAMessage) {
  const Session s = run_session({source_file("shell/testdata/titled.db"), "HEADR X\n"});
  // Running out of commands is a stop on an error, so the status is 1 even though the one command
  // given was accepted.
  EXPECT_EQ(1, s.status);
  EXPECT_NE(std::string::npos,
            s.report.find("\n *** The command input has ended without an END command - EXECUTION TERMINATED\n"));
  // The size line comes with END, so its absence shows that the end of the input is not treated as
  // an END.
  EXPECT_EQ(std::string::npos, s.report.find("Maximum size"));
}

// One keyboard text serves the whole run: two answers of con, the DATABASE name, then the
// commands. The lower case con is accepted like CON, with the reminder after each.
TEST(Dialogue, ConsoleForBothEndsShowsTheReminderTwiceAndThePrompt) {
  const std::string db = truv_testing::new_directory() + "/a.db";
  truv_testing::write_file(db, source_file("shell/testdata/titled.db"));
  const Dialogue d = run_dialogue("con\ncon\n" + db + "\nread\nEND\n");
  EXPECT_EQ(0, d.status);
  // The banner's format asks for 62 and 12 blanks, yet 61 and 11 are expected: the first column of
  // a line does not appear on the screen. The questions lose their leading blank in the same way.
  const std::string banner =
      "\n\n\n                   TRUV FOR THE PC\n" + std::string(61, ' ') + "Ver. 85-3bL 07/88\n\n" +
      std::string(11, ' ') + "Enter all requested information in UPPER CASE letters\n\n";
  // A question leaves its line open, so the first newline here ends that line and the second makes
  // the blank line.
  const std::string reminder = "\n\nOKAY.  BUT CHANGE TO UPPER CASE LETTERS.\n";
  const std::string expected_start = banner + "Where do you want program output (CON=screen) ? " + reminder +
                                     "\n\nWhere is program input coming from (CON=keyboard) ? " + reminder +
                                     "\n\nName of DATABASE file? ";
  // Just the opening is compared as a whole; what follows is searched for single pieces.
  EXPECT_EQ(expected_start, d.screen.substr(0, expected_start.size()));
  // Both ends on the console: no echo, no " Command:", the prompt for every command.
  EXPECT_EQ(std::string::npos, d.screen.find("Command:"));
  // The progress counter, seen when report and commands are both in files, must not mix with the
  // prompts.
  EXPECT_EQ(std::string::npos, d.screen.find("Running"));
  EXPECT_NE(std::string::npos, d.screen.find("\nCommand? \n\n***Invalid Command - REENTER in UPPER CASE.\n"));
  EXPECT_NE(std::string::npos, d.screen.find("Maximum size of CURRENT-DATA was    70 Words\n\nStop - Program terminated.\n"));
}

// Refusals in the dialogue lead back to the same question, unlike a bad file named by an option,
// which ends the run with status 2.
TEST(Dialogue, RefusedFilesAskAgainWithoutAMessage) {
  const std::string dir = truv_testing::new_directory();
  const std::string existing = dir + "/old.txt";
  truv_testing::write_file(existing, "keep me\n");
  truv_testing::write_file(dir + "/a.db", source_file("shell/testdata/titled.db"));
  truv_testing::write_file(dir + "/commands.txt", "END\n");
  // Seven answers in order: an existing file, an empty line and a new name for the report; a
  // missing and a real command file; a missing and a real DATABASE. That gives the counts 3, 2 and
  // 2 below.
  const Dialogue d = run_dialogue(existing + "\n\n" + dir + "/report.txt\n" + dir + "/missing.txt\n" + dir +
                                  "/commands.txt\n" + dir + "/missing.db\n" + dir + "/a.db\n");
  EXPECT_EQ(0, d.status);
  // Counts how often a text stands on the screen, going on one character after each find.
  auto count = [&](std::string_view text) {
    int n = 0;
    for (std::size_t at = d.screen.find(text); at != std::string::npos; at = d.screen.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(3, count("Where do you want program output"));  // an existing file, then blanks
  EXPECT_EQ(2, count("Where is program input coming from"));
  EXPECT_EQ(2, count("Name of DATABASE file?"));
  // Each question comes again at once: nothing is written between them.
  const std::string output = "Where do you want program output (CON=screen) ? ";
  const std::string input = "\n\nWhere is program input coming from (CON=keyboard) ? ";
  const std::string database = "\n\nName of DATABASE file? ";
  // The output question has no newline of its own in front, so the one that ends the refused
  // question's line is added here. The other two texts already begin with theirs.
  const std::string questions =
      output + "\n" + output + "\n" + output + input + input + database + database + "\n \nRunning...";
  const std::size_t start = d.screen.find(output);
  ASSERT_NE(std::string::npos, start);
  EXPECT_EQ(questions, d.screen.substr(start, questions.size()));
  // The refused report name must leave the old file untouched.
  EXPECT_EQ("keep me\n", truv_testing::read_file(existing));
  // The third answer became the report: the run reached END and wrote its size line there.
  EXPECT_NE(std::string::npos, truv_testing::read_file(dir + "/report.txt").find("Maximum size"));
  // With the keyboard for commands and a report file, the prompt shows; the report gets the echo.
}

// With no keyboard text the first question already meets the end of the input. The run stops with
// status 1 and, as run_program catches the stop, still writes its closing line.
TEST(Dialogue, KeyboardThatEndsDuringAQuestionStopsTheRun) {
  const Dialogue d = run_dialogue("");
  EXPECT_EQ(1, d.status);
  EXPECT_NE(std::string::npos, d.screen.find("Where do you want program output (CON=screen) ? \n"
                                             "*** The keyboard input ended while a question was asked - "
                                             "EXECUTION TERMINATED\nStop - Program terminated.\n"));
}

// The keyboard is empty, so a question asked by mistake would give status 1 and text on the screen
// instead of status 2 and a message on the error stream.
TEST(Options, UnusableFilesAreErrorsNotQuestions) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/exists.txt", "x");
  truv_testing::write_file(dir + "/a.db", source_file("shell/testdata/titled.db"));
  Dialogue d = run_dialogue("", {"--output", dir + "/exists.txt", "--database", dir + "/a.db"});
  EXPECT_EQ(2, d.status);
  EXPECT_NE(std::string::npos, d.errors.find("exists; it is never overwritten"));
  // Not even the banner appears, as the options are checked before the console is set up.
  EXPECT_EQ("", d.screen);
  d = run_dialogue("", {"--database", dir + "/none.db"});
  EXPECT_EQ(2, d.status);
  EXPECT_NE(std::string::npos, d.errors.find("does not exist"));
  // The same rule holds for the CSV file as for the report: an existing file is refused, and the
  // message names which of the files it was.
  d = run_dialogue("", {"--database", dir + "/a.db", "--csv", dir + "/exists.txt"});
  EXPECT_EQ(2, d.status);
  EXPECT_NE(std::string::npos, d.errors.find("the CSV file " + dir + "/exists.txt exists"));
  // An unknown option is refused by the parser itself, before any file is looked at, with the same
  // status.
  d = run_dialogue("", {"--bogus"});
  EXPECT_EQ(2, d.status);
  // Help is a success and goes to the screen stream; it needs no other option.
  d = run_dialogue("", {"--help"});
  EXPECT_EQ(0, d.status);
  EXPECT_NE(std::string::npos, d.screen.find("Usage: truv"));
}

TEST(Options, UnansweredQuestionsAreStillAsked) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/a.db", source_file("shell/testdata/titled.db"));
  // Report to a file, commands typed: the prompt shows, the report gets " Command:" and the echo.
  const Dialogue d = run_dialogue(dir + "/a.db\nEND\n", {"--output", dir + "/r.txt", "--input", "CON"});
  EXPECT_EQ(0, d.status);
  EXPECT_EQ(std::string::npos, d.screen.find("Where do you want"));
  EXPECT_NE(std::string::npos, d.screen.find("Name of DATABASE file? "));
  EXPECT_NE(std::string::npos, d.screen.find("Command? "));
  // Commands typed at the keyboard are enough to silence the progress counter, though the report
  // goes to a file.
  EXPECT_EQ(std::string::npos, d.screen.find("Running"));
  const std::string report = truv_testing::read_file(dir + "/r.txt");
  EXPECT_NE(std::string::npos, report.find(" Command:\n" + echo("END") + "\n"));
}

}  // namespace

namespace {

// Every file an option names is checked before any is made: a refusal says which
// file and why on the error stream, and leaves no file behind.
TEST(Options, FilesThatCannotBeMadeAreRefusedBeforeAnyIsMade) {
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/a.db", source_file("shell/testdata/titled.db"));
  truv_testing::write_file(dir + "/commands.txt", "END\n");
  struct Case {
    std::vector<std::string> options;
    std::string error;
  };
  // A name that could be created. Where a case pairs it with a bad CSV name, the report must still
  // not be made.
  const std::string report = dir + "/report.txt";
  // A missing folder for the report, then for the CSV file, then one file named twice. The last
  // case spells the report's path through the parent directory, as in /x/d/../d/report.txt for
  // /x/d/report.txt, so comparing the names as text would miss it.
  const Case cases[] = {
      {{"--output", dir + "/none/report.txt"},
       "the report file " + dir + "/none/report.txt cannot be created: its folder " + dir + "/none does not exist"},
      {{"--output", report, "--csv", dir + "/none/rows.csv"},
       "the CSV file " + dir + "/none/rows.csv cannot be created: its folder " + dir + "/none does not exist"},
      {{"--output", report, "--csv", report}, "the CSV file " + report + " is the report file"},
      {{"--output", report, "--csv", dir + "/../" + std::filesystem::path(dir).filename().string() + "/report.txt"},
       "is the report file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    // The command file and the DATABASE are usable, so the refusal can come from the case's own
    // options alone.
    arguments.insert(arguments.end(), {"--input", dir + "/commands.txt", "--database", dir + "/a.db"});
    const Dialogue d = run_dialogue("", arguments);
    EXPECT_EQ(2, d.status) << c.error;
    EXPECT_NE(std::string::npos, d.errors.find(c.error)) << d.errors;
    EXPECT_FALSE(std::filesystem::exists(report)) << c.error;
    EXPECT_EQ("", d.screen) << "refused before the dialogue";
  }
}

}  // namespace

namespace {

// The dispatch gives back the lists of every command, whichever way it returned.
TEST(CommandLoop, EveryCommandGivesItsListsBack) {
  truv_testing::Workbench w(source_file("reports/testdata/several.db"),
                            "READ DAY (MON TUE)\nLIST PRECINCT (P1 P2)\nDISP T (1 2) DAY MON\nLIST 5\nDISP T 1 1\n"
                            "READ DAY (MON XYZ)\n");
  // There is no END, so the run stops with status 1 after the last READ, and the workspace is
  // looked at as the commands left it.
  EXPECT_EQ(1, w.status) << "the command input ended";
  // With no lists held, the scratch area begins one past the main words, at 30001 for the
  // program's own size of 30000.
  EXPECT_EQ(workspace::current_data_size + 1, w.run.data.scratch_base()) << w.report();
}

}  // namespace

namespace {

using truv_testing::FileSizeLimit;

// A report or CSV file that cannot be written whole stops the run with a message
// that says which file and why; a successful run is never claimed.
TEST(Options, AFileThatCannotBeWrittenWholeStopsTheRun) {
  // The file that is to overflow and the option that names it; an empty option stands for the
  // report.
  struct Case {
    std::string file, option;
  };
  for (const Case& c : {Case{"report.txt", ""}, Case{"rows.csv", "--csv"}}) {
    const std::string dir = truv_testing::new_directory();
    truv_testing::write_file(dir + "/a.db", source_file("reports/testdata/several.db"));
    truv_testing::write_file(dir + "/commands.txt", "READ\nDISP T (1 2 3 4 5)\nLIST\nEND\n");
    // In the CSV case the report goes to the screen, so that the CSV file is the one that meets
    // the size limit.
    std::vector<std::string> arguments = {"--output", c.option.empty() ? dir + "/report.txt" : "CON", "--input",
                                          dir + "/commands.txt", "--database", dir + "/a.db"};
    if (!c.option.empty()) arguments.insert(arguments.end(), {c.option, dir + "/" + c.file});
    Dialogue d;
    {
      // The limit object lives for this block alone, and is made after the DATABASE and command
      // file have been written. The result is declared outside so that it can be checked
      // afterwards.
      const FileSizeLimit limit(3000);
      d = run_dialogue("", arguments);
    }
    // Status 1 and not 2: the file could be created, so the options were usable, and the failure
    // came during the run.
    EXPECT_EQ(1, d.status) << c.file;
    // File too large is the system's own text for the error, set between the file's name and the
    // program's words.
    const std::string why = "The " + std::string(c.option.empty() ? "report file " : "CSV file ") + dir + "/" + c.file +
                            " could not be written: File too large - EXECUTION TERMINATED";
    EXPECT_NE(std::string::npos, d.screen.find(why)) << d.screen;
    EXPECT_NE(std::string::npos, d.screen.find("Stop - Program terminated.")) << "the orderly stop";
    EXPECT_EQ(std::string::npos, d.screen.find("Maximum size")) << "the run stopped before END";
  }
}

// A screen that cannot take the lines (standard output on a full disk) is said on
// the error stream, and the run does not claim success.
TEST(Options, AScreenThatCannotBeWrittenIsNoSuccess) {
  // A stream buffer that takes no character, whether one at a time or in a block. The first write
  // puts the stream into a failed state that lasts, which run_program finds when it tests the
  // stream at its end.
  struct Refusing : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } refusing;
  std::ostream screen(&refusing);
  std::istringstream keyboard;
  std::ostringstream err;
  const std::string dir = truv_testing::new_directory();
  truv_testing::write_file(dir + "/a.db", source_file("shell/testdata/titled.db"));
  truv_testing::write_file(dir + "/commands.txt", "END\n");
  // With the report on CON as well, everything the run says goes to the refusing screen. All three
  // questions are answered here, so the empty keyboard is not read.
  const std::vector<std::string> arguments = {"--output", "CON", "--input", dir + "/commands.txt", "--database",
                                              dir + "/a.db"};
  // END was reached, which alone would give 0; the failed screen raises it to 1.
  EXPECT_EQ(1, shell::run_program(arguments, keyboard, screen, err, false));
  // The error text is compared whole, so the failure must be reported once and with nothing beside
  // it.
  EXPECT_EQ("truv: the screen output could not be written whole\n", err.str());
}

}  // namespace
