// Fixed-column text: the one writer and reader of every printed line, prompt,
// command line and DATABASE record, and the channels those lines travel on.
//
// Layouts are strings in the fixed-column notation: Iw, Fw.d, Aw, A, nX, 'text',
// / and a final \, with repeat counts (nI3, 24F3.2, 8A1) and groups n( ... ).
// A text value fills a whole nAw item (a name printed as 8A1 takes one value).
// Numeric repeats take one value per field. Values left over when the layout
// ends start a new line and the layout again from its first item.
#pragma once

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// The longest line any channel reads: longer than every form the program reads
// (a record, a command line, an answer), so that a longer one is no text of it,
// and bounds what one line read can hold.
inline constexpr std::size_t longest_line = 65536;

// The one exception in the program (with its one narrower kind below): thrown by
// stop_run, caught by the program's entry point and by the session tests. Not
// std::exit, which skips destructors: the report file would lose its tail.
struct RunStopped {
  int exit_status;
};
[[noreturn]] void stop_run(int exit_status);

// A condition that ends only the command it meets (the car limit, the raise
// limit, the end of the workspace): the command loop catches it, puts the loaded
// data back as they stood when the command began and goes on with the next
// command. It is a stop with status 1, so that wherever no command is running
// (the opening of the DATABASE) it stops the run, as any fatal condition does.
struct CommandAbandoned : RunStopped {};
[[noreturn]] void abandon_command();

// Ctrl-C at the keyboard. While an InterruptCatcher lives (commands typed at the
// keyboard), SIGINT only notes that it came, and the command under way ends at
// its next safe point, its data put back, rather than the program: the console's
// reads end (or ask again at the command prompt), and long work asks
// abandon_if_interrupted between its steps. Without a catcher SIGINT ends the
// program, as it always has.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction before_ {};
  bool installed_ = false;
};
// Whether Ctrl-C has come since the note was last cleared.
bool interrupt_pending();
void clear_interrupt();
// A safe point of long work: after Ctrl-C the command is abandoned (CommandAbandoned).
void abandon_if_interrupted();

// One value of a layout: an integer, a single-precision real or a text.
class Value {
 public:
  enum class Kind { integer, real, text };
  Value(int v) : kind_(Kind::integer), integer_(v) {}
  Value(float v) : kind_(Kind::real), real_(v) {}
  Value(double v) : kind_(Kind::real), real_(v) {}
  Value(std::string v) : kind_(Kind::text), text_(std::move(v)) {}
  Value(std::string_view v) : kind_(Kind::text), text_(v) {}
  Value(const char* v) : kind_(Kind::text), text_(v) {}

  Kind kind() const { return kind_; }
  int integer() const;   // a real is truncated toward zero
  float real() const;    // an integer is converted
  double real_exact() const;
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int integer_ = 0;
  double real_ = 0.0;
  std::string text_;
};

// One produced line: its characters (carriage control first) and whether it is
// left open for what follows (a trailing \).
struct Line {
  std::string text;
  bool open = false;
};

std::vector<Line> format_lines(std::string_view layout, std::span<const Value> values);

// A control character (below blank, and DEL): what the screen, a report, a page
// or a written DATABASE shows as '?' or refuses, so that text from a file cannot
// steer a terminal nor make a line that is not what it shows.
constexpr bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
// The lines joined by '\n', as a test or a caller wanting one string sees them.
std::string format_line(std::string_view layout, std::initializer_list<Value> values = {});

// How numeric fields are written and read, open to the test that holds the
// quick ways to the general ones: a real field written by the general way for
// any double, or by the quick way for values that are single-precision, which
// appends the field and returns true when it takes it; an integer field; and
// numeric input fields.
namespace layout_detail {
std::string format_real(double value, int width, int decimals);
bool append_single_real(std::string& line, double value, int width, int decimals);
// Iw (I0 at its own width), appended.
void append_integer(std::string& line, int value, int width);
// A numeric input field as read, by the quick way where it applies or always the general way.
std::optional<double> read_real_field(std::string_view field, int decimals, bool quick);
std::optional<int> read_integer_field(std::string_view field, bool quick);
}  // namespace layout_detail

// The screen and keyboard. On the screen the carriage-control column is not
// shown: blank shows the line, "0" an empty line first, "1" a form feed first,
// "+" overprints the line before. An open line stays open: what is written or
// typed next continues on it.
class Console {
 public:
  // interactive: the input is a terminal, so typed lines end the screen line
  // themselves; line editing is used when that terminal is the standard input
  // (and line_editing allows it).
  Console(std::istream& in, std::ostream& out, bool interactive = false, bool line_editing = true);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A control character in the text shows as '?': no text from a DATABASE or a
  // command file can steer the terminal.
  void write_line(std::string_view text, bool open);
  // A line typed, none at the end of the input and for a line longer than
  // longest_line, which line_too_long then tells (and which is not read whole).
  // Ctrl-C (while an InterruptCatcher lives) ends the read too, with the line
  // typed so far gone and interrupt_pending() true; at the command prompt it
  // asks again instead.
  std::optional<std::string> read_line();
  bool line_too_long() const { return too_long_; }
  // Whether Ctrl-C during a read clears the line and shows the open line before
  // it again (the command prompt) rather than ending the read.
  void set_interrupt_asks_again(bool on) { interrupt_asks_again_ = on; }
  // Ends an unfinished screen line, so the shell prompt starts on its own line.
  void finish();

 private:
  void emit_pending();
  std::optional<std::string> read_once();
  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  bool line_editor_;            // typed lines are read through the line editor
  bool in_line_ = false;        // the cursor stands after the text of a line
  bool open_ = false;           // that line was left open
  bool too_long_ = false;       // the last line asked for was longer than longest_line
  std::string pending_prompt_;  // an open line held back for the line editor
  std::string last_open_;       // the text of the open line written last, shown again after Ctrl-C
  bool interrupt_asks_again_ = false;
};

// A numbered channel: the console, or a named file for reading or writing.
class Channel {
 public:
  explicit Channel(int number) : number_(number) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int number() const { return number_; }
  void attach_console(Console& console);
  // Creates a new file; fails when a file of that name exists or cannot be made.
  bool create_new_file(const std::string& name);
  // A new file that no one sees half-written: the lines go to a temporary file in
  // the same folder, which commit_new_file gives the name once it is complete.
  // The temporary file has no name at all where the file system allows it, so
  // that even a kill leaves nothing; else it has a short hidden one, which a
  // SIGINT, SIGTERM or SIGHUP removes before it ends the program (see
  // cut_on_signal). Fails when a file (or a link) of that name exists, when the
  // test for it fails, or when the temporary file cannot be made. Closing the
  // channel before the commit removes the temporary file.
  enum class Temporary { unnamed_where_possible, named };
  bool stage_new_file(const std::string& name, Temporary temporary = Temporary::unnamed_where_possible);
  enum class Commit { committed, write_failed, name_taken };
  // Ends the staged file and gives it its name, never replacing a file that has
  // appeared under that name meanwhile (name_taken). Whatever the result, the
  // channel is closed and no temporary file is left.
  Commit commit_new_file();
  bool is_staged() const { return staged_ != Staged::no; }
  // The temporary name of a staged file not yet committed; empty otherwise, and
  // for a temporary file without a name.
  const std::string& staged_name() const { return staged_name_; }
  // A file for the program's own use, written and then read back, that never has
  // a name (or loses it at once where the file system cannot do without): in the
  // given folder, so that it takes room where the file made from it will.
  bool open_scratch_file(const std::string& folder);
  // Appends all that the scratch file holds to a file being written, whose
  // error() tells a failed write; false when either failed.
  bool copy_scratch_file_to(Channel& target);
  // The system's error number of the first write, flush or close that failed on
  // this channel since it was opened; 0 when none has.
  int error() const { return error_; }
  bool open_existing_file(const std::string& name);
  // Reads the given text as if it were a file of that name (for the fuzz targets).
  void open_text(std::string text, const std::string& name);
  void close();
  // Writes out what a file channel holds back; the console shows every line at once.
  void flush();
  bool is_console() const { return console_ != nullptr; }
  bool is_open() const { return console_ != nullptr || output_ != nullptr || reading(); }
  const std::string& name() const { return name_; }
  // A channel a person reads (the report): a control character in its lines
  // shows as '?', as on the screen.
  void show_control_characters(bool as_question_marks) { printable_ = as_question_marks; }

  void write_line(std::string_view text, bool open);
  std::optional<std::string> read_line();
  // The next line into `line`, whose storage is reused; false at the end, `line` then empty.
  bool read_line(std::string& line);
  // The next line in the channel's own buffer, valid until the next read; none at the end.
  const std::string* next_line() { return read_line(line_) ? &line_ : nullptr; }
  // Whether the last read found no line because the line was longer than
  // longest_line; what follows it is not read.
  bool line_too_long() const { return too_long_; }
  // Back to the first record. A file that cannot be rewound (a pipe, a device)
  // reads again the lines it gave, which the channel keeps for that.
  void rewind();
  int records_read() const { return records_read_; }  // number of the record last read

 private:
  friend void cut_on_signal(Channel& channel, std::string_view layout);
  enum class Staged { no, named, unnamed };
  void note_error();
  bool read_file_line(std::string& text);
  bool read_source_line(std::string& text);
  bool link_unnamed_file();
  void end_staging();
  void stop_saying_cut();
  int number_;
  std::string name_;
  Console* console_ = nullptr;
  std::FILE* output_ = nullptr;
  bool output_open_line_ = false;
  bool printable_ = false;
  Staged staged_ = Staged::no;
  std::string staged_name_;  // the temporary name of a staged file not yet committed
  int guard_slot_ = -1;      // where the signal guard holds that name
  bool says_cut_ = false;    // the channel the signal guard writes its line on
  int error_ = 0;
  bool too_long_ = false;
  bool keeps_lines_ = false;    // the file cannot be rewound: what it gave is kept
  std::string kept_;            // the lines read, each ended by a new line
  std::size_t replay_at_ = 0;   // after a rewind: the next kept line to give again
  bool replaying_ = false;
  std::ifstream input_;
  std::istringstream text_;
  bool text_open_ = false;
  bool reading() const { return input_.is_open() || text_open_; }
  std::istream& source() { return text_open_ ? static_cast<std::istream&>(text_) : input_; }
  int records_read_ = 0;
  std::string line_;  // the line next_line read last
};

// SIGINT, SIGTERM and SIGHUP end the program as they would without it, but
// first remove every staged file's temporary name and write a line on the
// channel given here (the report), after what it has written out: the layout
// (a single line) with the signal's name (SIGTERM) as its one text value, after
// an empty line. Staging a file sets
// the same guard without a channel. A signal the program ignores stays ignored;
// one that some other part of the program handles goes on to that handler
// instead, as the program then does not end. The channel keeps the line until
// it is closed.
void cut_on_signal(Channel& channel, std::string_view layout);
// A new file (as create_new_file makes it) with cut_on_signal set on it, the
// guarded signals held back from before the file appears until its line is
// set: a signal at once after the file is made still leaves its line on it.
bool create_new_file_cut_on_signal(Channel& channel, const std::string& name, std::string_view layout);

void write_lines(Channel& channel, std::string_view layout, std::initializer_list<Value> values = {});
void write_lines(Channel& channel, std::string_view layout, std::span<const Value> values);
void write_lines(Console& console, std::string_view layout, std::initializer_list<Value> values = {});

// A total too wide for its fixed column prints as asterisks there. The line
// stays as it is, and this notice follows it with the figure in full, in the
// form of WRITE's notices of wide values:
//    *** Car Hours allocated of the selection is 11896: too wide for its column, printed as ****.
// `item` is the column's Iw or Fw.d; the figure in full has the item's decimals
// (none for Iw, whose value is cut to its whole part). Writes nothing, and
// returns false, when the column holds the value.
bool note_wide_figure(Channel& channel, std::string_view item, double value, std::string_view what,
                      std::string_view place);
// A value as a notice gives it in full: with the decimals of the item, or "not a finite number".
std::string full_figure(std::string_view item, double value);

// Writes the message and stops the run with a non-zero status.
[[noreturn]] void fatal(Channel& channel, std::string_view layout, std::initializer_list<Value> values = {});
// Writes the message and abandons the command (CommandAbandoned): the command
// loop puts the loaded data back; outside a command the run stops.
[[noreturn]] void abandon_command(Channel& channel, std::string_view layout,
                                  std::initializer_list<Value> values = {});

// What one read of a layout gave. Numeric fields give integers or reals, every
// nAw item one text of n x w characters, a plain A the rest of its record.
struct Record {
  enum class Status { ok, end_of_file, bad_field };
  Status status = Status::ok;
  std::vector<Value> values;
  int record_number = 0;   // the (last) record read, counted from 1 in the channel
  int bad_field = 0;       // with bad_field: which value field, counted from 1
  int bad_column = 0;      // and the column where it starts
  std::string bad_text;    // and what it held
};

Record read_record(Channel& channel, std::string_view layout);
// The same on lines given directly; record numbers count from 1 in `lines`.
Record parse_records(std::string_view layout, std::span<const std::string> lines);

}  // namespace textio
