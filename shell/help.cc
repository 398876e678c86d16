#include "shell/help.h"

#include <array>
#include <string>

#include "language/language.h"
#include "textio/textio.h"

namespace shell {

namespace {

constexpr std::string_view commands_heading = "/,' Commands (HELP and a command word tells more of one):',/";
constexpr std::string_view form_line = "'   ',A";
constexpr std::string_view purpose_line = "/,1X,A,': ',A,/";
constexpr std::string_view qualifiers_line = "/,' ',A";
constexpr std::string_view example_line = "/,' Example: ',A";
constexpr std::string_view more_line = "' More: docs/commands.md, section \"',A,'\".'";
constexpr std::string_view not_a_command =
    "/,' *** HELP is followed by nothing or by a command word - REENTER.'";

constexpr std::string_view level_qualifiers =
    "The qualifiers DAY, TOUR, DIVISION and PRECINCT, each with a name or a list of names, choose the data.";

constexpr std::array<std::string_view, 4> aloc_forms = {
    "ALOC budget [-*] [DAY names] [TOUR names] [DIVISION names] [PRECINCT names] F objective",
    "ALOC * [less] [same qualifiers] F objective",
    "ADD budget [-*] [same qualifiers] F objective",
    "ADD * [less] [same qualifiers] F objective",
};
constexpr std::array<std::string_view, 2> add_forms = {aloc_forms[2], aloc_forms[3]};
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
constexpr std::array<std::string_view, 1> undo_forms = {"UNDO"};
constexpr std::array<std::string_view, 1> write_forms = {
    "WRITE unit [DAY names] [TOUR names] [DIVISION names] [PRECINCT names]"};

constexpr std::string_view aloc_qualifiers =
    "The qualifiers go before F; F 1 calls delayed, F 2 queueing delay, F 3 response time, F (2 p) or F (3 p) "
    "of priority p.";

constexpr std::array<CommandHelp, language::kind_sizes[language::command_kind - 1]> table = {{
    {"ADD", "add car hours to the cars deployed now, one car at a time where it helps most", add_forms,
     aloc_qualifiers, "ADD 40 PRECINCT HARBOR F 1", "ALOC and ADD"},
    {"ALOC", "build a deployment from the minimum and spend a budget of car hours", aloc_forms, aloc_qualifiers,
     "ALOC 800 DAY FRI DIVISION CENTRAL F 3", "ALOC and ADD"},
    {"DISP", "print tables 1 to 5 of the performance measures, by tour (T) or over all tours (A)", disp_forms,
     level_qualifiers, "DISP T 3 DAY FRI PRECINCT HARBOR", "DISP"},
    {"END", "end the run, with the largest size of the workspace used", end_forms, "", "END", "END"},
    {"HEADR", "name the run: the text heads LIST and DISP", headr_forms, "", "HEADR FRIDAY PLAN", "HEADR"},
    {"HELP", "show the commands, or one command's forms and an example", help_forms, "", "HELP ALOC", "HELP"},
    {"LIST", "show the loaded inputs", list_forms, level_qualifiers, "LIST DAY FRI PRECINCT HARBOR", "LIST"},
    {"MEET", "give every period the fewest cars that meet a list of service standards", meet_forms,
     level_qualifiers, "MEET C 7 10 DAY FRI DIVISION CENTRAL", "MEET"},
    {"READ", "load the data of the chosen days, tours, divisions and precincts", read_forms, level_qualifiers,
     "READ DIVISION CENTRAL DAY FRI", "READ"},
    {"SET", "change parameters of the loaded data for a what-if", set_forms,
     "Parameters: 1 B1, 2 B2, 3 call rate, 4 service time, 5 cars, 6 and 7 speeds, 8 and 9 priority fractions, "
     "10 extra officers, 11 smoothing.",
     "SET P 3 8.86 DAY FRI PRECINCT HARBOR", "SET"},
    {"UNDO", "take the loaded data back to before the last READ, SET, ALOC, ADD or MEET", undo_forms, "", "UNDO",
     "UNDO"},
    {"WRITE", "save the selected data as a new DATABASE", write_forms, level_qualifiers, "WRITE 21", "WRITE"},
}};

constexpr bool table_follows_the_keywords() {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].word != language::keyword_texts[language::kind_start(language::command_kind) + i]) return false;
  return true;
}
static_assert(table_follows_the_keywords(), "HELP lists the command keywords in keyword order");

void show_command(state::Run& run, const CommandHelp& help) {
  textio::write_lines(run.output, purpose_line, {help.word, help.purpose});
  for (const std::string_view form : help.forms) textio::write_lines(run.output, form_line, {form});
  if (!help.qualifiers.empty()) textio::write_lines(run.output, qualifiers_line, {help.qualifiers});
  textio::write_lines(run.output, example_line, {help.example});
  textio::write_lines(run.output, more_line, {help.section});
}

}  // namespace

std::span<const CommandHelp> command_help() { return table; }

void help_command(state::Run& run) {
  const language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type == language::ItemType::end_item) {
    textio::write_lines(run.output, commands_heading);
    for (const CommandHelp& help : table) textio::write_lines(run.output, form_line, {help.forms.front()});
    return;
  }
  if (item.type == language::ItemType::command_item) {
    const int number = item.result1 - run.keywords.kind_start[language::command_kind];
    show_command(run, table[static_cast<std::size_t>(number - 1)]);
    return;
  }
  if (item.type != language::ItemType::error_item) textio::write_lines(run.output, not_a_command);
}

}  // namespace shell
