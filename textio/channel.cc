// The console and the file channels. The console shows carriage control; a file
// keeps the control column as written.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <istream>
#include <ostream>

#include "textio/textio.h"

#ifdef TRUV_HAVE_LIBEDIT
#include <dlfcn.h>
#endif

namespace textio {

#ifdef TRUV_HAVE_LIBEDIT
namespace {

// The line editor is loaded when a console first needs it, not at start-up:
// loading it and the libraries it needs took about a third of the start of a
// run, which most runs (commands from a file or a pipe) never use. Without it
// the keyboard is read as a plain stream.
struct LineEditor {
  char* (*readline)(const char*) = nullptr;
  int (*add_history)(const char*) = nullptr;
};

int read_key(std::FILE* stream);

const LineEditor* line_editor() {
  static const LineEditor* const loaded = []() -> const LineEditor* {
    void* library = dlopen(TRUV_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static LineEditor editor;
    editor.readline = reinterpret_cast<char* (*)(const char*)>(dlsym(library, "readline"));
    editor.add_history = reinterpret_cast<int (*)(const char*)>(dlsym(library, "add_history"));
    if (editor.readline == nullptr || editor.add_history == nullptr) return nullptr;
    // The editor reads its keys through read_key, which Ctrl-C ends; an editor
    // without the hook ends its read on Ctrl-C by itself.
    using KeyReader = int (*)(std::FILE*);
    if (auto* hook = reinterpret_cast<KeyReader*>(dlsym(library, "rl_getc_function"))) *hook = read_key;
    return &editor;
  }();
  return loaded;
}

}  // namespace
#endif

namespace {

std::string_view printable(std::string_view text, std::string& shown) {
  if (std::find_if(text.begin(), text.end(), is_control) == text.end()) return text;
  shown.assign(text);
  std::replace_if(shown.begin(), shown.end(), is_control, '?');
  return shown;
}

// The next line of a stream into `line`: true when one was read (the end of the
// stream ends the last one), false at the end; a line longer than longest_line
// sets too_long and is not read further. A line ends at LF or CR LF, and at a
// lone CR where lone_return says so.
bool read_bounded_line(std::streambuf& in, std::string& line, bool& too_long, bool lone_return) {
  line.clear();
  too_long = false;
  bool any = false;
  for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
    any = true;
    if (c == '\n') break;
    if (c == '\r' && (lone_return || in.sgetc() == '\n')) {
      if (in.sgetc() == '\n') in.sbumpc();
      break;
    }
    if (line.size() == longest_line) {
      too_long = true;
      line.clear();
      return false;
    }
    line += static_cast<char>(c);
  }
  return any;
}

// Waits until the terminal has something to read: poll is ended by a signal
// whatever SA_RESTART says, so that Ctrl-C's note is seen while the keyboard is
// waited for. False when Ctrl-C has come.
bool wait_for_keys(int descriptor) {
  while (!interrupt_pending()) {
    pollfd wanted{descriptor, POLLIN, 0};
    if (::poll(&wanted, 1, -1) >= 0 || errno != EINTR) return !interrupt_pending();
  }
  return false;
}

#ifdef TRUV_HAVE_LIBEDIT
// One key for the line editor: EOF at the end of the input and after Ctrl-C.
int read_key(std::FILE* stream) {
  const int descriptor = ::fileno(stream);
  while (wait_for_keys(descriptor)) {
    unsigned char key = 0;
    const ssize_t n = ::read(descriptor, &key, 1);
    if (n == 1) return key;
    if (n == 0 || errno != EINTR) return EOF;
  }
  return EOF;
}
#endif

// A line typed at the terminal without the line editor, read from the standard
// input's descriptor (nothing else reads it, so no stream holds keys back).
// The terminal gives whole lines and drops what was typed when Ctrl-C comes.
// A line longer than longest_line sets too_long and is not read further.
std::optional<std::string> read_terminal_line(bool& too_long) {
  std::string line;
  while (wait_for_keys(STDIN_FILENO)) {
    char key = 0;
    const ssize_t n = ::read(STDIN_FILENO, &key, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (key == '\n') return line;
    if (line.size() == longest_line) {
      too_long = true;
      return std::nullopt;
    }
    line += key;
  }
  return std::nullopt;
}

}  // namespace

Console::Console(std::istream& in, std::ostream& out, bool interactive, bool line_editing)
    : in_(in), out_(out), interactive_(interactive) {
#ifdef TRUV_HAVE_LIBEDIT
  // The line editor reads the process's own keyboard, never another stream.
  line_editor_ = line_editing && interactive && &in == &std::cin && line_editor() != nullptr;
#else
  (void)line_editing;
  line_editor_ = false;
#endif
}

Console::~Console() { finish(); }

// A screen line is ended only when the next one starts, so that an open line
// (a prompt, the progress counter) can be continued and "+" can overprint.
void Console::write_line(std::string_view text, bool open) {
  emit_pending();
  const char control = text.empty() ? ' ' : text[0];
  std::string shown;
  const std::string_view body = printable(text.empty() ? text : text.substr(1), shown);
  std::string prefix;
  if (!open_) {
    switch (control) {
      case '0':
        prefix = in_line_ ? "\n\n" : "\n";
        break;
      case '1':
        prefix = in_line_ ? "\n\f" : "\f";
        break;
      case '+':
        prefix = "\r";
        break;
      default:
        if (in_line_) prefix = "\n";
    }
  }
  out_ << prefix;
  in_line_ = true;
  open_ = open;
#ifdef TRUV_HAVE_LIBEDIT
  // The line editor prints its prompt itself, so an open line is held for it.
  if (line_editor_ && open) {
    pending_prompt_ = std::string(body);
    last_open_ = pending_prompt_;
    out_.flush();
    return;
  }
#endif
  if (open) last_open_ = std::string(body);
  out_ << body;
  // A line written over the one before (a progress line) is meant to be seen now.
  if (open || control == '+') out_.flush();
}

void Console::emit_pending() {
  if (pending_prompt_.empty()) return;
  out_ << pending_prompt_;
  pending_prompt_.clear();
}

std::optional<std::string> Console::read_line() {
  too_long_ = false;
  // A question printed as a whole line is answered on the line below it; the
  // new line goes out now, so the same bytes reach a pipe either way.
  if (in_line_ && !open_) {
    out_ << '\n';
    in_line_ = false;
  }
  while (true) {
    std::optional<std::string> line = read_once();
    if (line || !interrupt_pending()) return line;
    // Ctrl-C: what was typed is gone, and the screen goes on on a line of its own.
    out_ << '\n';
    in_line_ = false;
    open_ = false;
    if (!interrupt_asks_again_) {
      out_.flush();
      return std::nullopt;
    }
    clear_interrupt();
    write_line(" " + last_open_, true);
  }
}

std::optional<std::string> Console::read_once() {
  std::string line;
#ifdef TRUV_HAVE_LIBEDIT
  if (line_editor_) {
    out_.flush();
    const std::string prompt = std::move(pending_prompt_);
    pending_prompt_.clear();
    char* typed = line_editor()->readline(prompt.c_str());
    // At the keyboard's end the cursor stays on the line of the question.
    in_line_ = typed == nullptr;
    open_ = false;
    if (typed == nullptr) return std::nullopt;
    line = typed;
    std::free(typed);
    if (line.size() > longest_line) {
      too_long_ = true;
      return std::nullopt;
    }
    if (!line.empty()) line_editor()->add_history(line.c_str());
    return line;
  }
#endif
  emit_pending();
  out_.flush();
  if (interactive_ && &in_ == &std::cin) {
    std::optional<std::string> typed = read_terminal_line(too_long_);
    in_line_ = !typed;
    open_ = false;
    if (typed && !typed->empty() && typed->back() == '\r') typed->pop_back();
    return typed;
  }
  if (in_.rdbuf() == nullptr || !read_bounded_line(*in_.rdbuf(), line, too_long_, false)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A typed line ends its screen line; a line from a pipe is not shown at all.
  if (interactive_) in_line_ = false;
  open_ = false;
  return line;
}

void Console::finish() {
  emit_pending();
  if (in_line_) out_ << '\n';
  in_line_ = false;
  open_ = false;
  out_.flush();
}

Channel::~Channel() { close(); }

void Channel::attach_console(Console& console) {
  close();
  error_ = 0;
  console_ = &console;
  name_ = "CON";
}

bool Channel::create_new_file(const std::string& name) {
  close();
  error_ = 0;
  if (name.empty()) return false;
  // "x": the file must not exist; the test and the creation are one step.
  std::FILE* file = std::fopen(name.c_str(), "wx");
  if (file == nullptr) return false;
  output_ = file;
  name_ = name;
  return true;
}

void Channel::note_error() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void Channel::open_text(std::string text, const std::string& name) {
  close();
  error_ = 0;
  text_.str(std::move(text));
  text_open_ = true;
  name_ = name;
}

bool Channel::open_existing_file(const std::string& name) {
  close();
  error_ = 0;
  std::error_code error;
  if (name.empty() || std::filesystem::is_directory(name, error)) return false;
  input_.open(name, std::ios::in | std::ios::binary);
  if (!input_.is_open()) return false;
  name_ = name;
  // A pipe (a shell's <(...)) or a device cannot be rewound.
  struct stat status;
  keeps_lines_ = ::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode);
  return true;
}

void Channel::flush() {
  if (output_ != nullptr && std::fflush(output_) != 0) note_error();
}

void Channel::close() {
  stop_saying_cut();
  if (output_ != nullptr) {
    if (output_open_line_) std::fputc('\n', output_);
    std::fclose(output_);
    output_ = nullptr;
  }
  // A staged file closed before its commit is never given its name.
  end_staging();
  if (input_.is_open()) input_.close();
  input_.clear();
  text_open_ = false;
  text_.str(std::string());
  text_.clear();
  console_ = nullptr;
  output_open_line_ = false;
  records_read_ = 0;
  too_long_ = false;
  keeps_lines_ = false;
  kept_.clear();
  kept_.shrink_to_fit();
  replay_at_ = 0;
  replaying_ = false;
}

void Channel::write_line(std::string_view text, bool open) {
  if (console_ != nullptr) {
    console_->write_line(text, open);
  } else if (output_ != nullptr) {
    // Buffered: a report file is flushed at the end of each command and when the run stops.
    std::string shown;
    if (printable_) text = printable(text, shown);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), output_) != text.size()) note_error();
    if (!open && std::fputc('\n', output_) == EOF) note_error();
    output_open_line_ = open;
  }
}

std::optional<std::string> Channel::read_line() {
  std::string line;
  if (!read_line(line)) return std::nullopt;
  return line;
}

bool Channel::read_line(std::string& line) {
  bool read = false;
  too_long_ = false;
  if (console_ != nullptr) {
    std::optional<std::string> typed = console_->read_line();
    read = typed.has_value();
    line = read ? std::move(*typed) : std::string();
    too_long_ = console_->line_too_long();
  } else if (reading()) {
    read = read_file_line(line);
  } else {
    line.clear();
  }
  if (read) ++records_read_;
  return read;
}

// Files come from other systems too: a line ends at LF, at CR LF or at a lone CR,
// and the byte-order mark some editors put before the first line is no text.
bool Channel::read_file_line(std::string& text) {
  if (replaying_) {
    if (replay_at_ < kept_.size()) {
      const std::size_t end = kept_.find('\n', replay_at_);
      text.assign(kept_, replay_at_, end - replay_at_);
      replay_at_ = end + 1;
      return true;
    }
    replaying_ = false;
  }
  if (!read_source_line(text)) return false;
  if (keeps_lines_) {
    kept_ += text;
    kept_ += '\n';
  }
  return true;
}

bool Channel::read_source_line(std::string& text) {
  if (!read_bounded_line(*source().rdbuf(), text, too_long_, true)) return false;
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (records_read_ == 0 && text.starts_with(byte_order_mark)) text.erase(0, byte_order_mark.size());
  return true;
}

void Channel::rewind() {
  if (keeps_lines_) {
    replaying_ = true;
    replay_at_ = 0;
  } else if (reading()) {
    source().clear();
    source().seekg(0);
  }
  records_read_ = 0;
}

}  // namespace textio
