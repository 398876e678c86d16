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

#include <array>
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
  // themselves; line editing is used when that terminal is the standard input.
  Console(std::istream& in, std::ostream& out, bool interactive = false);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void write_line(std::string_view text, bool open);
  std::optional<std::string> read_line();
  // Ends an unfinished screen line, so the shell prompt starts on its own line.
  void finish();

 private:
  void emit_pending();
  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  bool line_editor_;            // typed lines are read through the line editor
  bool in_line_ = false;        // the cursor stands after the text of a line
  bool open_ = false;           // that line was left open
  std::string pending_prompt_;  // an open line held back for the line editor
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
  // Fails when a file (or a link) of that name exists, when the test for it
  // fails, or when the temporary file cannot be made. Closing the channel before
  // the commit removes the temporary file. Staged unnamed where the file system
  // has unnamed files (O_TMPFILE), the temporary file has no name at all: even a
  // program killed outright leaves nothing.
  enum class Staging { named, unnamed_where_possible };
  bool stage_new_file(const std::string& name, Staging staging = Staging::named);
  enum class Commit { committed, write_failed, name_taken };
  // Ends the staged file and gives it its name, never replacing a file that has
  // appeared under that name meanwhile (name_taken). Whatever the result, the
  // channel is closed and no temporary file is left.
  Commit commit_new_file();
  // The temporary name of a staged file not yet committed, empty otherwise (and
  // for an unnamed one).
  const std::string& staged_name() const { return staged_; }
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

  void write_line(std::string_view text, bool open);
  std::optional<std::string> read_line();
  // The next line into `line`, whose storage is reused; false at the end, `line` then empty.
  bool read_line(std::string& line);
  // The next line in the channel's own buffer, valid until the next read; none at the end.
  const std::string* next_line() { return read_line(line_) ? &line_ : nullptr; }
  void rewind();
  int records_read() const { return records_read_; }  // number of the record last read

 private:
  void note_error();
  Commit commit_unnamed_file();
  bool read_file_line(std::string& text);
  int number_;
  std::string name_;
  Console* console_ = nullptr;
  std::FILE* output_ = nullptr;
  bool output_open_line_ = false;
  std::string staged_;  // the temporary name of a staged file not yet committed
  bool unnamed_ = false;  // the staged file has no name until its commit
  int error_ = 0;
  std::ifstream input_;
  std::istringstream text_;
  bool text_open_ = false;
  bool reading() const { return input_.is_open() || text_open_; }
  std::istream& source() { return text_open_ ? static_cast<std::istream&>(text_) : input_; }
  int records_read_ = 0;
  std::string line_;  // the line next_line read last
};

// While it lives, SIGINT, SIGTERM and SIGHUP remove the staged temporary file of
// that name before they end the program: a channel's own clean-up runs only when
// the program ends normally. A signal the program ignores stays ignored; the
// actions before are put back when the guard ends. One guard at a time; an
// empty name (an unnamed staged file) needs none.
class StagedFileGuard {
 public:
  explicit StagedFileGuard(const std::string& path);
  ~StagedFileGuard();
  StagedFileGuard(const StagedFileGuard&) = delete;
  StagedFileGuard& operator=(const StagedFileGuard&) = delete;

 private:
  static constexpr int guarded_signals = 3;
  std::array<struct sigaction, guarded_signals> before_{};
  std::array<bool, guarded_signals> installed_{};
};

void write_lines(Channel& channel, std::string_view layout, std::initializer_list<Value> values = {});
void write_lines(Channel& channel, std::string_view layout, std::span<const Value> values);
void write_lines(Console& console, std::string_view layout, std::initializer_list<Value> values = {});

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
