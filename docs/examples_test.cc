// The examples of the documentation are runs of TRUV on the example area. This
// test runs every one and compares what the program prints with what the page
// shows, so that the pages cannot drift from the program.
//
// An example is a fenced block whose info string begins with "truv":
//
//   ```truv            a new run at the keyboard and the screen, on the example
//                      area (--output CON --input CON --database example/area.db);
//                      the block shows the screen from its first command on. A block
//                      that begins with the banner shows a run from its start, with
//                      no options: the start-up questions are answered on its lines.
//   ```truv continued  the run of the block before it goes on.
//   ```truv report     a new run of a command file with the report in a file
//                      (--output FILE --input FILE --database example/area.db); the
//                      block shows the report file from its first " Command:" on.
//   ```truv-file NAME  no run: the block is the file NAME, made for the runs after it.
//   ```truv-made NAME  no run: the block shows the file NAME that the runs before it made.
//
// Options after "truv" or "truv report" (```truv --car-limit 40) are given to
// the new run after those of its kind; a --database among them takes the place
// of the example area (```truv --database example/shifts.db).
//
// What was typed is read from the block: the rest of each line that begins with
// a prompt ("Command? ", the start-up questions, WRITE's file name), the line
// after WRITE's "New title?", and, after a typed line holding "&", the next
// line. The run is a terminal's: each typed line shows where it was typed and
// ends with its Enter. In a report the line after each " Command:" is the command (and
// its continuation lines). The runs of a page
// share one new folder, which holds example/area.db and the other example
// areas, in page order; a run that
// does not END is given an END after its last block, which is not compared.
// Both sides are compared after the same normalisation: the blanks at the end
// of a line and the empty lines at the start and the end of a block do not count.
//
// To take in a deliberate change of the program's output, or to fill a new
// block that holds only its typed lines, run
//     TRUV_UPDATE_DOCS=1 build/docs/docs_test
// which writes what the program prints into the pages, and review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "testing/session.h"

namespace {

namespace fs = std::filesystem;

const std::string docs_folder = std::string(TRUV_SOURCE_DIR) + "/docs";
// The README shows runs too; it lies at the top of the sources.
constexpr std::string_view readme = "README.md";

std::string page_path(const std::string& name) {
  return name == readme ? std::string(TRUV_SOURCE_DIR) + "/" + name : docs_folder + "/" + name;
}
constexpr std::string_view example_database = "example/area.db";

// The prompts after which the planner types, as the screen shows them.
constexpr std::array<std::string_view, 5> prompts = {
    "Command? ",
    "Where do you want program output (CON=screen) ? ",
    "Where is program input coming from (CON=keyboard) ? ",
    "Name of DATABASE file? ",
    "Give it a NEW name: ",
};
// A question on a line of its own: the answer is typed on the line below.
constexpr std::string_view title_question = "New title?";

enum class Kind { new_run, continued, report, file, made };

struct Block {
  Kind kind = Kind::new_run;
  std::string file_name;           // of a truv-file block
  std::vector<std::string> arguments;  // options of a new run, after those of its kind
  std::size_t first_line = 0;      // index in the page of its first line (after the fence)
  std::vector<std::string> lines;  // as the page shows them
  std::vector<std::string> typed;  // the lines typed, or the commands of a report
  std::vector<std::string> actual; // what the program printed for it
};

std::string right_trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \r");
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// Trailing blanks and the empty lines around a block do not count.
std::vector<std::string> normalised(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(right_trimmed(line));
  while (!out.empty() && out.back().empty()) out.pop_back();
  const auto first = std::find_if(out.begin(), out.end(), [](const std::string& l) { return !l.empty(); });
  out.erase(out.begin(), first);
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A command line whose "&" makes the reader go on with the next line. HEADR
// takes its line as it stands, "&" included.
bool continues(std::string_view typed) {
  return typed.find('&') != std::string_view::npos && !typed.starts_with("HEADR");
}

std::optional<std::string> typed_after_prompt(const std::string& line) {
  for (const std::string_view prompt : prompts) {
    if (line.starts_with(prompt)) return line.substr(prompt.size());
    if (line == right_trimmed(prompt)) return std::string();
  }
  return std::nullopt;
}

bool begins_with_banner(const Block& block) {
  const std::vector<std::string> lines = normalised(block.lines);
  return !lines.empty() && lines.front().find_first_not_of(' ') != std::string::npos &&
         lines.front().substr(lines.front().find_first_not_of(' ')) == "TRUV FOR THE PC";
}

std::vector<std::string> typed_lines(const Block& block) {
  std::vector<std::string> typed;
  const std::vector<std::string> lines = normalised(block.lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (block.kind == Kind::report) {
      if (lines[i] != " Command:" || i + 1 >= lines.size()) continue;
      // The report's echo: the control column, then the command line.
      do {
        ++i;
        typed.push_back(lines[i].empty() ? std::string() : lines[i].substr(1));
      } while (continues(typed.back()) && i + 1 < lines.size());
      continue;
    }
    if (lines[i] == title_question) {
      typed.push_back(i + 1 < lines.size() ? lines[++i] : std::string());
      continue;
    }
    std::optional<std::string> answer = typed_after_prompt(lines[i]);
    if (!answer) continue;
    typed.push_back(*answer);
    while (continues(typed.back()) && i + 1 < lines.size()) typed.push_back(lines[++i]);
  }
  return typed;
}

struct Page {
  std::string name;
  std::vector<std::string> lines;
  std::vector<Block> blocks;
  std::vector<std::string> faults;  // of the page's form
};

Page read_page(const std::string& name) {
  Page page;
  page.name = name;
  page.lines = split_lines(truv_testing::read_file(page_path(name)));
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const std::string fence = right_trimmed(page.lines[i]);
    if (!fence.starts_with("```truv")) continue;
    Block block;
    const std::string info = fence.substr(3);
    std::istringstream words(info);
    std::string word;
    words >> word;
    if (word == "truv-file" || word == "truv-made") {
      block.kind = word == "truv-file" ? Kind::file : Kind::made;
      words >> block.file_name;
    } else if (word == "truv") {
      if (words >> word) {
        if (word == "continued") block.kind = Kind::continued;
        else if (word == "report") block.kind = Kind::report;
        else block.arguments.push_back(word);
      }
      // Options of the program for a new run, after the ones the example form gives.
      while (words >> word) block.arguments.push_back(word);
      if (block.kind == Kind::continued && !block.arguments.empty())
        page.faults.push_back("line " + std::to_string(i + 1) + ": a run that goes on takes no options");
    } else {
      page.faults.push_back("line " + std::to_string(i + 1) + ": unknown example kind '" + info + "'");
      continue;
    }
    block.first_line = i + 1;
    std::size_t j = i + 1;
    while (j < page.lines.size() && right_trimmed(page.lines[j]) != "```") block.lines.push_back(page.lines[j++]);
    if (j == page.lines.size()) page.faults.push_back("line " + std::to_string(i + 1) + ": the block is not closed");
    if (block.kind != Kind::file && block.kind != Kind::made) {
      block.typed = typed_lines(block);
      if (block.typed.empty())
        page.faults.push_back("line " + std::to_string(i + 1) + ": the example shows no command");
    }
    if (block.kind == Kind::continued &&
        (page.blocks.empty() || (page.blocks.back().kind != Kind::new_run && page.blocks.back().kind != Kind::continued)))
      page.faults.push_back("line " + std::to_string(i + 1) + ": no run before it goes on");
    page.blocks.push_back(block);
    i = j;
  }
  return page;
}

// The keyboard of a run: it hands out the typed lines one at a time and shows
// each on the screen as it is read, with the Enter that ends it, as a terminal
// does, and notes where the screen stood when each line was asked for.
class EchoingKeyboard : public std::streambuf {
 public:
  EchoingKeyboard(const std::vector<std::string>& lines, std::ostringstream& screen)
      : lines_(lines), screen_(screen) {}
  const std::vector<std::size_t>& read_at() const { return read_at_; }

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    read_at_.push_back(screen_.str().size());
    screen_ << lines_[next_] << '\n';
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  const std::vector<std::string>& lines_;
  std::ostringstream& screen_;
  std::size_t next_ = 0;
  std::string current_;
  std::vector<std::size_t> read_at_;
};

// A block that names a DATABASE of its own (```truv --database example/shifts.db)
// runs on it instead of the example area.
bool names_database(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--database") != arguments.end();
}

// Runs with the page's folder as the working folder, where the example areas lie.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

std::size_t line_start(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  const std::size_t newline = text.rfind('\n', at - 1);
  return newline == std::string_view::npos ? 0 : newline + 1;
}

// A run at the keyboard: the blocks [first, last) of the page, split from the
// screen at the prompt where each block's first line was typed.
void run_at_keyboard(Page& page, std::size_t first, std::size_t last, const std::string& folder) {
  std::vector<std::string> typed;
  std::vector<std::size_t> first_typed;
  for (std::size_t b = first; b < last; ++b) {
    first_typed.push_back(typed.size());
    typed.insert(typed.end(), page.blocks[b].typed.begin(), page.blocks[b].typed.end());
  }
  const std::size_t end_line = typed.size();
  typed.push_back("END");

  const bool from_start = begins_with_banner(page.blocks[first]);
  std::vector<std::string> arguments;
  if (!from_start) arguments = {"--output", "CON", "--input", "CON"};
  if (!from_start && !names_database(page.blocks[first].arguments))
    arguments.insert(arguments.end(), {"--database", std::string(example_database)});
  arguments.insert(arguments.end(), page.blocks[first].arguments.begin(), page.blocks[first].arguments.end());
  std::ostringstream screen, errors;
  EchoingKeyboard keyboard_buffer(typed, screen);
  std::istream keyboard(&keyboard_buffer);
  {
    const InFolder in_folder(folder);
    truv_testing::run_program(arguments, keyboard, screen, errors, true);
  }
  const std::string text = screen.str() + errors.str();
  const std::vector<std::size_t>& read_at = keyboard_buffer.read_at();
  for (std::size_t b = first; b < last; ++b) {
    const std::size_t i = first_typed[b - first];
    if (i >= read_at.size()) {
      page.faults.push_back("line " + std::to_string(page.blocks[b].first_line) +
                            ": the run stopped before this example's first line was typed");
      continue;
    }
    const std::size_t start = (b == first && from_start) ? 0 : line_start(text, read_at[i]);
    const std::size_t next = b + 1 < last ? first_typed[b + 1 - first] : end_line;
    const std::size_t end = next < read_at.size() ? line_start(text, read_at[next]) : text.size();
    page.blocks[b].actual = normalised(split_lines(std::string_view(text).substr(start, end - start)));
  }
}

// A run of a command file: the report from the first " Command:" (or its start)
// up to the END the test added.
void run_report(Page& page, Block& block, const std::string& folder, int number) {
  const std::string commands = "commands-" + std::to_string(number) + ".txt";
  const std::string report = "report-" + std::to_string(number) + ".txt";
  std::string file;
  for (const std::string& line : block.typed) file += line + "\n";
  truv_testing::write_file(folder + "/" + commands, file + "END\n");
  std::istringstream keyboard;
  std::ostringstream screen, errors;
  {
    const InFolder in_folder(folder);
    std::vector<std::string> arguments = {"--output", report, "--input", commands};
    if (!names_database(block.arguments)) arguments.insert(arguments.end(), {"--database", std::string(example_database)});
    arguments.insert(arguments.end(), block.arguments.begin(), block.arguments.end());
    truv_testing::run_program(arguments, keyboard, screen, errors);
  }
  const std::vector<std::string> lines = split_lines(truv_testing::read_file(folder + "/" + report));
  const std::vector<std::string> shown = normalised(block.lines);
  std::size_t start = 0;
  if (!shown.empty() && shown.front() == " Command:")
    while (start < lines.size() && right_trimmed(lines[start]) != " Command:") ++start;
  // The command headings up to the added END's, which is not shown.
  std::size_t end = start;
  std::size_t headings = 0;
  for (; end < lines.size(); ++end)
    if (right_trimmed(lines[end]) == " Command:" && ++headings > block.typed.size()) break;
  block.actual = normalised(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(start),
                                                     lines.begin() + static_cast<std::ptrdiff_t>(end)));
  if (!errors.str().empty()) page.faults.push_back("the report run of line " + std::to_string(block.first_line) +
                                                   " wrote on the error stream: " + errors.str());
}

// Runs every example of the page in page order, in one new folder.
void run_examples(Page& page) {
  const std::string folder = truv_testing::new_directory();
  fs::create_directories(folder + "/example");
  // Every example area: example/area.db, and the others a block may name.
  for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TRUV_SOURCE_DIR) + "/example"))
    if (entry.path().extension() == ".db") fs::copy_file(entry.path(), folder + "/example/" + entry.path().filename().string());
  int reports = 0;
  for (std::size_t b = 0; b < page.blocks.size();) {
    Block& block = page.blocks[b];
    if (block.kind == Kind::file) {
      std::string text;
      for (const std::string& line : block.lines) text += line + "\n";
      truv_testing::write_file(folder + "/" + block.file_name, text);
      ++b;
    } else if (block.kind == Kind::made) {
      if (!fs::exists(folder + "/" + block.file_name))
        page.faults.push_back("line " + std::to_string(block.first_line) + ": no run made " + block.file_name);
      block.actual = normalised(split_lines(truv_testing::read_file(folder + "/" + block.file_name)));
      ++b;
    } else if (block.kind == Kind::report) {
      run_report(page, block, folder, ++reports);
      ++b;
    } else {
      std::size_t last = b + 1;
      while (last < page.blocks.size() && page.blocks[last].kind == Kind::continued) ++last;
      run_at_keyboard(page, b, last, folder);
      b = last;
    }
  }
}

// The first line that differs, with its line in the page, and what the program printed.
std::optional<std::string> difference(const Page& page, const Block& block) {
  const std::vector<std::string> shown = normalised(block.lines);
  if (shown == block.actual) return std::nullopt;
  // The page line of shown line i: the normalised lines start at the first non-empty one.
  std::size_t offset = 0;
  while (offset < block.lines.size() && right_trimmed(block.lines[offset]).empty()) ++offset;
  std::size_t i = 0;
  while (i < shown.size() && i < block.actual.size() && shown[i] == block.actual[i]) ++i;
  std::ostringstream out;
  out << page.name << ":" << block.first_line + offset + i + 1 << ": the example differs from the program\n"
      << "  the page shows:     " << (i < shown.size() ? "'" + shown[i] + "'" : "nothing more") << "\n"
      << "  the program prints: " << (i < block.actual.size() ? "'" + block.actual[i] + "'" : "nothing more")
      << "\nThe program printed for this example:\n";
  for (const std::string& line : block.actual) out << "  | " << line << "\n";
  return out.str();
}

void write_back(Page& page) {
  std::string text;
  std::size_t next = 0;
  for (const Block& block : page.blocks) {
    for (; next < block.first_line; ++next) text += page.lines[next] + "\n";
    if (block.kind == Kind::file) continue;
    for (const std::string& line : block.actual) text += line + "\n";
    next += block.lines.size();
  }
  for (; next < page.lines.size(); ++next) text += page.lines[next] + "\n";
  truv_testing::write_file(page_path(page.name), text);
}

std::vector<std::string> pages() {
  std::vector<std::string> names = {std::string(readme)};
  for (const fs::directory_entry& entry : fs::directory_iterator(docs_folder))
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DocumentationPage : public ::testing::TestWithParam<std::string> {};

TEST_P(DocumentationPage, ShowsWhatTheProgramPrints) {
  Page page = read_page(GetParam());
  run_examples(page);
  for (const std::string& fault : page.faults) ADD_FAILURE() << page.name << ": " << fault;
  if (std::getenv("TRUV_UPDATE_DOCS") != nullptr) {
    write_back(page);
    return;
  }
  for (const Block& block : page.blocks)
    if (block.kind != Kind::file)
      if (const std::optional<std::string> diff = difference(page, block)) ADD_FAILURE() << *diff;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentationPage, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// A page whose blocks the reader failed to find would pass with nothing checked.
// The reference shows every command at work.
TEST(Documentation, TheTutorialAndTheReferenceShowEveryCommandAtWork) {
  const Page tutorial = read_page("tutorial.md");
  EXPECT_GE(tutorial.blocks.size(), 5u) << "the tutorial's examples were not found";
  const Page reference = read_page("commands.md");
  for (const std::string_view command :
       {"READ", "LIST", "SET", "ALOC", "ADD", "BEST", "MEET", "DISP", "HEADR", "WRITE", "END"}) {
    bool shown = false;
    for (const Block& block : reference.blocks)
      for (const std::string& line : block.typed)
        shown = shown || line.substr(0, line.find(' ')) == command;
    EXPECT_TRUE(shown) << "commands.md has no example of " << command;
  }
}

// The form of the pages, on texts made here: what was typed, and where a block
// ends, are read as the test above relies on.
TEST(Documentation, TypedLinesAreReadFromThePromptsAndTheContinuations) {
  struct Case {
    Kind kind;
    std::vector<std::string> lines;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {Kind::new_run, {"Command? READ DAY (MON &", "TUE)", "", "Command?", "Command? HEADR A & B", "x"},
       {"READ DAY (MON &", "TUE)", "", "HEADR A & B"}},
      {Kind::new_run,
       {"Where do you want program output (CON=screen) ? CON", "Name of DATABASE file? example/area.db",
        "Give it a NEW name: plan.db", "New title?", "NEW", "New title?"},
       {"CON", "example/area.db", "plan.db", "NEW", ""}},
      {Kind::report, {" Command:", " READ &", " DAY MON", " x", " Command:", " END"}, {"READ &", "DAY MON", "END"}},
  };
  for (const Case& c : cases) {
    Block block;
    block.kind = c.kind;
    block.lines = c.lines;
    EXPECT_EQ(c.typed, typed_lines(block)) << c.lines.front();
  }
}

}  // namespace
