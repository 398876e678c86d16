// The console and the file channels. The console shows carriage control; a file
// keeps the control column as written.
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>

#include "textio/textio.h"

#ifdef TRUV_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace textio {

Console::Console(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

Console::~Console() { finish(); }

// A screen line is ended only when the next one starts, so that an open line
// (a prompt, the progress counter) can be continued and "+" can overprint.
void Console::write_line(std::string_view text, bool open) {
  emit_pending();
  const char control = text.empty() ? ' ' : text[0];
  const std::string_view body = text.empty() ? text : text.substr(1);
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
  if (interactive_ && open) {
    pending_prompt_ = std::string(body);
    out_.flush();
    return;
  }
#endif
  out_ << body;
  if (open) out_.flush();
}

void Console::emit_pending() {
  if (pending_prompt_.empty()) return;
  out_ << pending_prompt_;
  pending_prompt_.clear();
}

std::optional<std::string> Console::read_line() {
  std::string line;
#ifdef TRUV_HAVE_LIBEDIT
  if (interactive_) {
    out_.flush();
    const std::string prompt = std::move(pending_prompt_);
    pending_prompt_.clear();
    char* typed = readline(prompt.c_str());
    in_line_ = false;
    open_ = false;
    if (typed == nullptr) return std::nullopt;
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return line;
  }
#endif
  emit_pending();
  out_.flush();
  if (!std::getline(in_, line)) return std::nullopt;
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
  console_ = &console;
  name_ = "CON";
}

bool Channel::create_new_file(const std::string& name) {
  close();
  if (name.empty()) return false;
  // "x": the file must not exist; the test and the creation are one step.
  std::FILE* file = std::fopen(name.c_str(), "wx");
  if (file == nullptr) return false;
  output_ = file;
  name_ = name;
  return true;
}

bool Channel::open_existing_file(const std::string& name) {
  close();
  std::error_code error;
  if (name.empty() || std::filesystem::is_directory(name, error)) return false;
  input_.open(name, std::ios::in | std::ios::binary);
  if (!input_.is_open()) return false;
  name_ = name;
  return true;
}

void Channel::flush() {
  if (output_ != nullptr) std::fflush(output_);
}

void Channel::close() {
  if (output_ != nullptr) {
    if (output_open_line_) std::fputc('\n', output_);
    std::fclose(output_);
    output_ = nullptr;
  }
  if (input_.is_open()) input_.close();
  input_.clear();
  console_ = nullptr;
  output_open_line_ = false;
  records_read_ = 0;
}

void Channel::write_line(std::string_view text, bool open) {
  if (console_ != nullptr) {
    console_->write_line(text, open);
  } else if (output_ != nullptr) {
    // Buffered: a report file is flushed at the end of each command and when the run stops.
    std::fwrite(text.data(), 1, text.size(), output_);
    if (!open) std::fputc('\n', output_);
    output_open_line_ = open;
  }
}

std::optional<std::string> Channel::read_line() {
  std::optional<std::string> line;
  if (console_ != nullptr) {
    line = console_->read_line();
  } else if (input_.is_open()) {
    std::string text;
    if (std::getline(input_, text)) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      line = std::move(text);
    }
  }
  if (line) ++records_read_;
  return line;
}

void Channel::rewind() {
  if (input_.is_open()) {
    input_.clear();
    input_.seekg(0);
  }
  records_read_ = 0;
}

}  // namespace textio
