/*
 * Answers the HELP command from one constant table that holds a row of forms, notes and an example
 * for each command word. HELP alone lists the first form of every row; HELP with a command word
 * shows that row in full. The row is found by position, from the number of the keyword read, so
 * the table has to stand in keyword order, which is checked when compiling. Most texts pass
 * through a word-by-word substitution just before they are written, so the table itself keeps the
 * standard level words.
 */
#include "shell/help.h"

#include <array>
#include <string>

#include "language/language.h"
#include "textio/textio.h"

namespace shell {

namespace {

// These are formats in the FORTRAN manner: a slash starts a new line, quoted text is written as it
// stands, 1X is a blank and each A takes the next value. The number of A's must agree with the
// values passed, so purpose_line needs two and form_line one.
constexpr std::string_view commands_heading = "/,' Commands (HELP and a command word tells more of one):',/";
constexpr std::string_view form_line = "'   ',A";
constexpr std::string_view purpose_line = "/,1X,A,': ',A,/";
constexpr std::string_view first_note_line = "/,' ',A";
constexpr std::string_view note_line = "' ',A";
constexpr std::string_view example_line = "/,' Example: ',A";
constexpr std::string_view more_line = "' More: docs/commands.md, section \"',A,'\".'";
constexpr std::string_view not_a_command =
    "/,' *** HELP is followed by nothing or by a command word - REENTER.'";

// Level names in these texts must be whole words in capitals to be replaced by the DATABASE's own.
// The array counts matter too: one too small does not compile, while one too large leaves an empty
// text at the end that is written as a blank note.
constexpr std::array<std::string_view, 2> level_qualifiers = {
    "The qualifiers DAY, TOUR, DIVISION and PRECINCT, each followed by a name",
    "or a list of names in parentheses, choose the data.",
};
constexpr std::array<std::string_view, 7> aloc_notes = {
    "The qualifiers go before F. Objectives, summed over the periods, least best:",
    "  F 1  calls that find all cars busy (calls)",
    "  F 2  queueing delay (call-minutes)",
    "  F 3  response time, queueing and travel (call-minutes)",
    "  F 4  calls not reached within their targets, which TARGET sets (calls)",
    "F (2 p), F (3 p) or F (4 p): of priority p only. * is the car hours deployed",
    "now; -* takes them off the budget.",
};
// In the example SET P 3 *1.15 the call rate, parameter 3, is multiplied by 1.15, so 20 calls
// would become 23.
constexpr std::array<std::string_view, 5> set_notes = {
    "Parameters: 1 B1, 2 B2, 3 call rate, 4 service time, 5 cars, 6 response",
    "speed, 7 patrol speed, 8 and 9 the priority-1 and priority-2 fractions,",
    "10 extra officers, 11 smoothing. The qualifiers choose where it applies.",
    "A value *f multiplies what stands, +d adds and -d subtracts (SET P 3 *1.15);",
    "for B1 and the extra officers, which may be below 0, -d is the value itself.",
};
constexpr std::array<std::string_view, 2> disp_notes = {
    "T: tables by tour, A: over all tours. Tables 1 to 6; the qualifiers DAY,",
    "TOUR, DIVISION and PRECINCT choose the data.",
};
// The count of 23 is two opening lines, the 19 standards and two closing lines; a further standard
// has to raise it.
constexpr std::array<std::string_view, 23> meet_notes = {
    "Standards, each with its value, met in every period (delays and times are",
    "the means of the period's calls):",
    "   1  per cent of the cars' time on calls, at most",
    "   2  travel time, minutes, at most",
    "   3  cars free for calls, at least",
    "   4  none: passed over",
    "   5  patrol interval, minutes, at most",
    "   6  cars on duty: the value itself",
    "   7  per cent of calls that find all cars busy, at most",
    "   8  queueing delay of a priority-2 call, minutes, at most",
    "   9  queueing delay of a priority-3 call, minutes, at most",
    "  10  queueing delay of a call, minutes, at most",
    "  11  response time of a priority-2 call, minutes, at most",
    "  12  response time of a priority-3 call, minutes, at most",
    "  13  response time of a call, minutes, at most",
    "  14  queueing delay of a priority-1 call, minutes, at most",
    "  15  response time of a priority-1 call, minutes, at most",
    "  16  per cent of priority-1 calls reached within target, at least",
    "  17  per cent of priority-2 calls reached within target, at least",
    "  18  per cent of priority-3 calls reached within target, at least",
    "  19  per cent of all calls reached within their targets, at least",
    "TARGET sets the targets. The qualifiers DAY, TOUR, DIVISION and PRECINCT",
    "choose the data.",
};
constexpr std::array<std::string_view, 2> undo_notes = {
    "UNDO takes back READ, SET, ALOC, ADD, BEST, MEET and TARGET, one at a time,",
    "up to 20; not HEADR, LIST, DISP or WRITE.",
};
constexpr std::array<std::string_view, 3> target_notes = {
    "Minutes within which a call is to be reached (its queueing delay and travel),",
    "one for all priorities or one for each; 10 each until TARGET sets them. TARGET",
    "alone writes them. DISP T 6, MEET's standards 16 to 19 and F 4 use them.",
};

// The order counts: the first form is the one that HELP alone lists for ALOC, and ADD picks its
// own two by position. HELP ALOC shows all four.
constexpr std::array<std::string_view, 4> aloc_forms = {
    "ALOC budget [-*] [DAY names] [TOUR names] [DIVISION names] [PRECINCT names] F objective",
    "ALOC * [less] [same qualifiers] F objective",
    "ADD budget [-*] [DAY names] [TOUR names] [DIVISION names] [PRECINCT names] F objective",
    "ADD * [less] [same qualifiers] F objective",
};
// Elements 2 and 3 are the two ADD lines above; moving lines in aloc_forms without changing these
// indexes would put ALOC's forms under ADD.
constexpr std::array<std::string_view, 2> add_forms = {aloc_forms[2], aloc_forms[3]};
constexpr std::array<std::string_view, 2> best_forms = {
    "BEST budget [-*] [DAY names] [TOUR names] [DIVISION names] [PRECINCT names] F objective [CURVE]",
    "BEST * [less] [same qualifiers] F objective [CURVE]",
};
// The seven ALOC notes are repeated element by element because a row refers to one unbroken run of
// texts. Another line in aloc_notes must be added here by hand, with the count of 12 raised.
constexpr std::array<std::string_view, 12> best_notes = {
    aloc_notes[0], aloc_notes[1], aloc_notes[2], aloc_notes[3], aloc_notes[4], aloc_notes[5], aloc_notes[6],
    "Prints the car hours, the objective reached, ALOC's objective with the same",
    "budget and the gap to the least there is (.00: proved the least), then what",
    "the next car would save a car hour and on which tour. CURVE, the one word",
    "that may follow the objective, adds the least objective at every step of",
    "the budget from the cheapest deployment up, and what each car hour saves.",
};
constexpr std::array<std::string_view, 2> disp_forms = {
    "DISP T tables [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]",
    "DISP A tables [same qualifiers]",
};
constexpr std::array<std::string_view, 1> end_forms = {"END"};
constexpr std::array<std::string_view, 1> headr_forms = {"HEADR text"};
constexpr std::array<std::string_view, 2> help_forms = {"HELP", "HELP command"};
constexpr std::array<std::string_view, 1> list_forms = {
    "LIST [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};
constexpr std::array<std::string_view, 1> meet_forms = {
    "MEET C standards values [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};
constexpr std::array<std::string_view, 1> read_forms = {
    "READ [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};
constexpr std::array<std::string_view, 1> set_forms = {
    "SET P parameters values [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};
constexpr std::array<std::string_view, 3> target_forms = {"TARGET minutes", "TARGET (p1 p2 p3)", "TARGET"};
constexpr std::array<std::string_view, 1> undo_forms = {"UNDO"};
constexpr std::array<std::string_view, 1> write_forms = {
    "WRITE unit [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};

// The size comes from the number of command keywords, kinds being numbered from 1. Too many rows
// do not compile, and a missing one leaves a last row with an empty word, which the check below
// rejects. Each row needs at least one form, since HELP alone takes the first without looking;
// notes may be empty, as for END. Rows refer to the arrays above rather than holding the texts, so
// those arrays must last as long as the table.
constexpr std::array<CommandHelp, language::kind_sizes[language::command_kind - 1]> table = {{
    {"ADD", "add car hours to the cars deployed now, one car at a time where it helps most", add_forms,
     aloc_notes, "ADD 40 PRECINCT HARBOR F 1", "ALOC and ADD"},
    {"ALOC", "build a deployment from the minimum and spend a budget of car hours", aloc_forms, aloc_notes,
     "ALOC * F 3", "ALOC and ADD"},
    {"BEST", "put in place the deployment of least objective within a budget, proved", best_forms, best_notes,
     "BEST 204 DAY FRI PRECINCT MILLS F 3", "BEST"},
    {"DISP", "print the tables of performance measures", disp_forms, disp_notes, "DISP A 4 DAY MON", "DISP"},
    {"END", "end the run, with the largest size of the workspace used", end_forms, {}, "END", "END"},
    {"HEADR", "name the run: the text after HEADR heads LIST and DISP", headr_forms, {}, "HEADR   WEEKDAY PLAN 3",
     "HEADR"},
    {"HELP", "show the commands, or one command's forms and an example", help_forms, {}, "HELP ALOC", "HELP"},
    {"LIST", "show the loaded inputs", list_forms, level_qualifiers, "LIST PRECINCT AIRPORT DAY SUN", "LIST"},
    {"MEET", "give every period the fewest cars that meet a list of service standards", meet_forms, meet_notes,
     "MEET C (6 13) (2 12.5)", "MEET"},
    {"READ", "load the data of the chosen days, tours, divisions and precincts", read_forms, level_qualifiers,
     "READ DIVISION CENTRAL DAY (THU MON)", "READ"},
    {"SET", "change parameters of the loaded data for a what-if", set_forms, set_notes,
     "SET P 5 12 DAY MON TOUR (DAY)", "SET"},
    {"TARGET", "set the response targets, minutes, of the service levels", target_forms, target_notes,
     "TARGET (8 15 30)", "TARGET"},
    {"UNDO", "take the loaded data back to before the last command that changed them", undo_forms, undo_notes,
     "UNDO", "UNDO"},
    {"WRITE", "save the selected data as a new DATABASE", write_forms, level_qualifiers, "WRITE 21 DAY SAT",
     "WRITE"},
}};

// Compares row i with the keyword i places after the first command keyword, counting from 0. Only
// the words are compared: forms, notes and examples have to be kept in step with the commands by
// hand.
constexpr bool table_follows_the_keywords() {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].word != language::keyword_texts[language::kind_start(language::command_kind) + i]) return false;
  return true;
}
static_assert(table_follows_the_keywords(), "HELP lists the command keywords in keyword order");

// A text of HELP in the DATABASE's words: its own words for the levels TOUR,
// DIVISION and PRECINCT (SHIFT, BOROUGH, SECTOR, ...) wherever HELP names them,
// so that the forms shown are forms the command takes.
std::string in_database_words(const state::Run& run, std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Blanks, brackets and other characters outside words are copied one at a time, so spacing and
    // punctuation survive. With SHIFT as the tour word, \[TOUR names] becomes \[SHIFT names]: the
    // bracket is copied, TOUR is replaced, and names matches no level and stays.
    if (!language::is_word_character(text[i]) || (i > 0 && language::is_word_character(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && language::is_word_character(text[end])) ++end;
    std::string word(text.substr(i, end - i));
    // The comparison is of whole words with case, so TOUR changes but the tours of a purpose text
    // does not. DAY is not among the levels tried and always stays. Level numbers start at 1 and
    // the keyword texts at 0, hence the subtraction.
    for (const int level : {workspace::tour_level, workspace::division_level, workspace::precinct_level})
      if (word == language::keyword_texts[static_cast<std::size_t>(level - 1)]) {
        word = run.keywords.level_word(level);
        // Trailing blanks are cut so that the word sits in a form without a gap before the next
        // character. If the word were all blanks, the position found plus one wraps to 0 and the
        // word becomes empty.
        word.erase(word.find_last_not_of(' ') + 1);
        break;
      }
    out += word;
    i = end;
  }
  return out;
}

void show_command(state::Run& run, const CommandHelp& help) {
  const auto words = [&run](std::string_view text) { return in_database_words(run, text); };
  textio::write_lines(run.output, purpose_line, {help.word, words(help.purpose)});
  for (const std::string_view form : help.forms) textio::write_lines(run.output, form_line, {words(form)});
  // The first note's format starts with a slash, which sets the notes apart from the forms. With
  // no notes the loop writes nothing, not even that gap.
  for (std::size_t i = 0; i < help.notes.size(); ++i)
    textio::write_lines(run.output, i == 0 ? first_note_line : note_line, {words(help.notes[i])});
  textio::write_lines(run.output, example_line, {words(help.example)});
  // The section name is written without substitution, so it stays the same whatever the DATABASE
  // calls its levels.
  textio::write_lines(run.output, more_line, {help.section});
}

}  // namespace

// The span looks into the constant table, so it stays valid for the whole run and its rows come in
// keyword order.
std::span<const CommandHelp> command_help() { return table; }

// Reads the item after HELP and takes one of three ways: the list at the end of the line, one
// command's help for a command word, or a message for anything else except an error item.
void help_command(state::Run& run) {
  const language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type == language::ItemType::end_item) {
    textio::write_lines(run.output, commands_heading);
    for (const CommandHelp& help : table)
      textio::write_lines(run.output, form_line, {in_database_words(run, help.forms.front())});
    return;
  }
  if (item.type == language::ItemType::command_item) {
    // The rest of the line is checked before anything is shown, so when line_end refuses what
    // follows the command word, no help is written.
    if (!language::line_end(run.reader, language::next_item(run.reader, item.type))) return;
    // Subtracting the start of the command keywords leaves a number counted from 1, and the table
    // counts from 0. ADD gives 1 and so row 0, ALOC gives 2 and row 1.
    const int number = item.result1 - run.keywords.kind_start[language::command_kind];
    show_command(run, table[static_cast<std::size_t>(number - 1)]);
    return;
  }
  // An error item ends HELP with no message from here; an item of another kind, such as a number,
  // gets the request to reenter.
  if (item.type != language::ItemType::error_item) textio::write_lines(run.output, not_a_command);
}

}  // namespace shell
