// The console and the file channels. The console shows carriage control; a file
// keeps the control column as written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

const LineEditor* line_editor() {
  static const LineEditor* const loaded = []() -> const LineEditor* {
    void* library = dlopen(TRUV_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static LineEditor editor;
    editor.readline = reinterpret_cast<char* (*)(const char*)>(dlsym(library, "readline"));
    editor.add_history = reinterpret_cast<int (*)(const char*)>(dlsym(library, "add_history"));
    if (editor.readline == nullptr || editor.add_history == nullptr) return nullptr;
    return &editor;
  }();
  return loaded;
}

}  // namespace
#endif

Console::Console(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {
#ifdef TRUV_HAVE_LIBEDIT
  // The line editor reads the process's own keyboard, never another stream.
  line_editor_ = interactive && &in == &std::cin && line_editor() != nullptr;
#else
  line_editor_ = false;
#endif
}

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
  if (line_editor_ && open) {
    pending_prompt_ = std::string(body);
    out_.flush();
    return;
  }
#endif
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
  std::string line;
  // A question printed as a whole line is answered on the line below it; the
  // new line goes out now, so the same bytes reach a pipe either way.
  if (in_line_ && !open_) {
    out_ << '\n';
    in_line_ = false;
  }
#ifdef TRUV_HAVE_LIBEDIT
  if (line_editor_) {
    out_.flush();
    const std::string prompt = std::move(pending_prompt_);
    pending_prompt_.clear();
    char* typed = line_editor()->readline(prompt.c_str());
    in_line_ = false;
    open_ = false;
    if (typed == nullptr) return std::nullopt;
    line = typed;
    std::free(typed);
    if (!line.empty()) line_editor()->add_history(line.c_str());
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

bool Channel::stage_new_file(const std::string& name, Staging staging) {
  close();
  error_ = 0;
  const std::filesystem::path path(name);
  if (name.empty() || !path.has_filename()) return false;
  // lstat: a link of that name counts as a file, even one that leads nowhere.
  struct stat status;
  if (::lstat(name.c_str(), &status) == 0 || errno != ENOENT) return false;
  if (staging == Staging::unnamed_where_possible) {
    // A file without a name in the folder: nothing of it is left whatever ends
    // the program. File systems without such files say so; they get a named one.
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      output_ = ::fdopen(descriptor, "w");
      if (output_ == nullptr) {
        ::close(descriptor);
        return false;
      }
      name_ = name;
      unnamed_ = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  // The temporary name is short, so that any name the folder takes can be staged,
  // and hidden; O_EXCL never opens a file that someone else has made.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::filesystem::path temporary =
        path.parent_path() / (".truv-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    output_ = ::fdopen(descriptor, "w");
    if (output_ == nullptr) {
      ::close(descriptor);
      ::unlink(temporary.c_str());
      return false;
    }
    name_ = name;
    staged_ = temporary.string();
    return true;
  }
  return false;
}

// An unnamed file takes its name by a link to its descriptor, which, as link,
// never replaces a file of that name.
Channel::Commit Channel::commit_unnamed_file() {
  Commit result = Commit::committed;
  if (error_ == 0) {
    const int descriptor = ::fileno(output_);
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT || ::linkat(descriptor, "", AT_FDCWD, name_.c_str(), AT_EMPTY_PATH) != 0)) {
      if (errno == EEXIST) {
        result = Commit::name_taken;
      } else {
        note_error();
        result = Commit::write_failed;
      }
    }
  } else {
    result = Commit::write_failed;
  }
  close();
  return result;
}

Channel::Commit Channel::commit_new_file() {
  if (output_ == nullptr || (staged_.empty() && !unnamed_)) return Commit::write_failed;
  if (output_open_line_) std::fputc('\n', output_);
  output_open_line_ = false;
  if (std::fflush(output_) != 0) note_error();
  // On the disk before it has its name, so that a crash never leaves half a file
  // under it. Some file systems cannot sync a file and say so with EINVAL.
  if (error_ == 0 && ::fsync(::fileno(output_)) != 0 && errno != EINVAL) note_error();
  if (unnamed_) return commit_unnamed_file();
  if (std::fclose(output_) != 0) note_error();
  output_ = nullptr;
  const std::string temporary = std::move(staged_);
  staged_.clear();
  Commit result = Commit::committed;
  if (error_ != 0) {
    result = Commit::write_failed;
  } else if (::link(temporary.c_str(), name_.c_str()) != 0) {
    // link fails when the name exists. A file system without hard links may
    // still rename without replacing.
    if (errno == EEXIST) {
      result = Commit::name_taken;
    } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0) {
      close();
      return Commit::committed;
    } else if (errno == EEXIST) {
      result = Commit::name_taken;
    } else {
      note_error();
      result = Commit::write_failed;
    }
  }
  ::unlink(temporary.c_str());
  close();
  return result;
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
  return true;
}

void Channel::flush() {
  if (output_ != nullptr && std::fflush(output_) != 0) note_error();
}

void Channel::close() {
  if (output_ != nullptr) {
    if (output_open_line_) std::fputc('\n', output_);
    std::fclose(output_);
    output_ = nullptr;
  }
  // A staged file closed before its commit is never given its name.
  if (!staged_.empty()) {
    ::unlink(staged_.c_str());
    staged_.clear();
  }
  unnamed_ = false;
  if (input_.is_open()) input_.close();
  input_.clear();
  text_open_ = false;
  text_.str(std::string());
  text_.clear();
  console_ = nullptr;
  output_open_line_ = false;
  records_read_ = 0;
}

void Channel::write_line(std::string_view text, bool open) {
  if (console_ != nullptr) {
    console_->write_line(text, open);
  } else if (output_ != nullptr) {
    // Buffered: a report file is flushed at the end of each command and when the run stops.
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
  if (console_ != nullptr) {
    std::optional<std::string> typed = console_->read_line();
    read = typed.has_value();
    line = read ? std::move(*typed) : std::string();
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
  text.clear();
  std::streambuf& in = *source().rdbuf();
  bool any = false;
  for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      if (in.sgetc() == '\n') in.sbumpc();
      break;
    }
    text += static_cast<char>(c);
  }
  if (!any) return false;
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (records_read_ == 0 && text.starts_with(byte_order_mark)) text.erase(0, byte_order_mark.size());
  return true;
}

void Channel::rewind() {
  if (reading()) {
    source().clear();
    source().seekg(0);
  }
  records_read_ = 0;
}

}  // namespace textio
