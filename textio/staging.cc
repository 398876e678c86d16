// Files that appear whole or not at all: a staged file is written under a
// temporary file and takes its name when complete; a scratch file never has a
// name. And the guard that keeps a signal from leaving a temporary name behind,
// and has the report say that the run was cut.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "textio/textio.h"

namespace textio {

namespace {

// What the signal handler works with. A handler may read only static storage and
// call only async-signal-safe functions, so the temporary names and the report's
// line are copied here beforehand: the one mutable storage of the program outside
// a run. A slot's name is complete before the slot is marked in use.
constexpr std::size_t path_room = 4096;
constexpr int guard_slots = 16;
struct GuardSlot {
  volatile sig_atomic_t in_use = 0;
  char path[path_room] = {};
};
std::array<GuardSlot, guard_slots> slots;

constexpr std::array<int, 3> guarded_signals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<std::string_view, 3> signal_names = {"SIGINT", "SIGTERM", "SIGHUP"};
constexpr std::size_t line_room = 512;
struct CutLine {
  char text[line_room] = {};
  std::size_t size = 0;
};
std::array<CutLine, 3> cut_lines;
volatile sig_atomic_t cut_descriptor = -1;  // the report's, while a channel says the cut

std::array<struct sigaction, 3> before{};
bool installed = false;

extern "C" void end_on_signal(int signal_number) {
  std::size_t which = 0;
  while (which + 1 < guarded_signals.size() && guarded_signals[which] != signal_number) ++which;
  // Handled elsewhere in the program, the signal does not end it: the files stay.
  const struct sigaction& other = before[which];
  if ((other.sa_flags & SA_SIGINFO) == 0 && other.sa_handler != SIG_DFL && other.sa_handler != SIG_IGN) {
    other.sa_handler(signal_number);
    return;
  }
  const int saved_errno = errno;
  const int descriptor = cut_descriptor;
  if (descriptor >= 0 && cut_lines[which].size > 0) {
    [[maybe_unused]] const ssize_t written = ::write(descriptor, cut_lines[which].text, cut_lines[which].size);
  }
  for (GuardSlot& slot : slots)
    if (slot.in_use != 0) ::unlink(slot.path);
  errno = saved_errno;
  // The default action back, and the signal raised again: the program ends as
  // it would have without the guard (its status tells the signal).
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

// Once for the life of the program: with nothing to remove and no line to
// write, the handler does just what the default action does.
void install_guard() {
  if (installed) return;
  installed = true;
  for (std::size_t i = 0; i < guarded_signals.size(); ++i) {
    if (::sigaction(guarded_signals[i], nullptr, &before[i]) != 0 || before[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : guarded_signals) sigaddset(&action.sa_mask, other);
    ::sigaction(guarded_signals[i], &action, nullptr);
  }
}

// A slot holding the name, or -1 when none is free or the name would not fit
// (never a cut name: another file could have it).
int hold_name(const std::string& path) {
  install_guard();
  if (path.size() >= path_room) return -1;
  for (int i = 0; i < guard_slots; ++i) {
    GuardSlot& slot = slots[static_cast<std::size_t>(i)];
    if (slot.in_use != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.in_use = 1;
    return i;
  }
  return -1;
}

void release_name(int slot) {
  if (slot >= 0) slots[static_cast<std::size_t>(slot)].in_use = 0;
}

std::string folder_of(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::string(".") : path.parent_path().string();
}

// An unnamed file in the folder: its blocks are freed when it is closed, or when
// the program ends however it ends. Not every file system has them; and one to
// be named later needs /proc, through which any writer of the folder can link it.
int open_unnamed(const std::string& folder, int access, bool to_be_named) {
#ifdef O_TMPFILE
  if (to_be_named && ::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0666);
#else
  (void)folder;
  (void)access;
  (void)to_be_named;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// A new file under a short hidden name in the folder, so that any name the folder
// takes can be staged; O_EXCL never opens a file that someone else has made.
int open_hidden(const std::filesystem::path& folder, int access, std::string& name) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::filesystem::path temporary =
        folder / (".truv-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
    const int descriptor = ::open(temporary.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      name = temporary.string();
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool Channel::stage_new_file(const std::string& name, Temporary temporary) {
  close();
  error_ = 0;
  const std::filesystem::path path(name);
  if (name.empty() || !path.has_filename()) return false;
  // lstat: a link of that name counts as a file, even one that leads nowhere.
  struct stat status;
  if (::lstat(name.c_str(), &status) == 0 || errno != ENOENT) return false;
  const std::string folder = folder_of(path);
  int descriptor = temporary == Temporary::unnamed_where_possible ? open_unnamed(folder, O_WRONLY, true) : -1;
  Staged staged = Staged::unnamed;
  std::string hidden;
  if (descriptor < 0) {
    descriptor = open_hidden(folder, O_WRONLY, hidden);
    staged = Staged::named;
  }
  if (descriptor < 0) return false;
  output_ = ::fdopen(descriptor, "w");
  if (output_ == nullptr) {
    ::close(descriptor);
    if (!hidden.empty()) ::unlink(hidden.c_str());
    return false;
  }
  name_ = name;
  staged_ = staged;
  staged_name_ = hidden;
  if (staged == Staged::named) {
    guard_slot_ = hold_name(hidden);
  } else {
    install_guard();
  }
  return true;
}

// An unnamed file is linked through its entry in /proc, which needs no more
// than the right to write the folder; else by its descriptor, which needs the
// right to find any file.
bool Channel::link_unnamed_file() {
  const int descriptor = ::fileno(output_);
  const std::string proc_entry = "/proc/self/fd/" + std::to_string(descriptor);
  if (::linkat(AT_FDCWD, proc_entry.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(descriptor, "", AT_FDCWD, name_.c_str(), AT_EMPTY_PATH) == 0;
}

Channel::Commit Channel::commit_new_file() {
  if (output_ == nullptr || staged_ == Staged::no) return Commit::write_failed;
  if (output_open_line_) std::fputc('\n', output_);
  output_open_line_ = false;
  if (std::fflush(output_) != 0) note_error();
  // On the disk before it has its name, so that a crash never leaves half a file
  // under it. Some file systems cannot sync a file and say so with EINVAL.
  if (error_ == 0 && ::fsync(::fileno(output_)) != 0 && errno != EINVAL) note_error();
  Commit result = Commit::committed;
  if (staged_ == Staged::unnamed) {
    // Named while it is open: closed, it would be gone.
    if (error_ != 0) {
      result = Commit::write_failed;
    } else if (!link_unnamed_file()) {
      if (errno == EEXIST) {
        result = Commit::name_taken;
      } else {
        note_error();
        result = Commit::write_failed;
      }
    }
    if (std::fclose(output_) != 0 && result == Commit::committed) {
      note_error();
      ::unlink(name_.c_str());  // ours, and perhaps not whole
      result = Commit::write_failed;
    }
    output_ = nullptr;
    end_staging();
    close();
    return result;
  }
  if (std::fclose(output_) != 0) note_error();
  output_ = nullptr;
  if (error_ != 0) {
    result = Commit::write_failed;
  } else if (::link(staged_name_.c_str(), name_.c_str()) != 0) {
    // link fails when the name exists. A file system without hard links may
    // still rename without replacing.
    if (errno == EEXIST) {
      result = Commit::name_taken;
    } else if (::renameat2(AT_FDCWD, staged_name_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0) {
      staged_name_.clear();
    } else if (errno == EEXIST) {
      result = Commit::name_taken;
    } else {
      note_error();
      result = Commit::write_failed;
    }
  }
  end_staging();
  close();
  return result;
}

// The temporary name goes, and the guard forgets it.
void Channel::end_staging() {
  if (!staged_name_.empty()) ::unlink(staged_name_.c_str());
  staged_name_.clear();
  release_name(guard_slot_);
  guard_slot_ = -1;
  staged_ = Staged::no;
}

bool Channel::open_scratch_file(const std::string& folder) {
  close();
  error_ = 0;
  int descriptor = open_unnamed(folder, O_RDWR, false);
  if (descriptor < 0) {
    std::string hidden;
    descriptor = open_hidden(folder, O_RDWR, hidden);
    if (descriptor < 0) return false;
    ::unlink(hidden.c_str());
  }
  output_ = ::fdopen(descriptor, "w+");
  if (output_ == nullptr) {
    ::close(descriptor);
    return false;
  }
  name_ = folder;
  return true;
}

bool Channel::copy_scratch_file_to(Channel& target) {
  if (output_ == nullptr || target.output_ == nullptr) return false;
  if (output_open_line_) std::fputc('\n', output_);
  output_open_line_ = false;
  if (std::fflush(output_) != 0 || std::fseek(output_, 0, SEEK_SET) != 0) note_error();
  std::array<char, 65536> buffer;
  while (error_ == 0) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), output_);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, target.output_) != got) {
      target.note_error();
      break;
    }
    if (got < buffer.size()) {
      if (std::ferror(output_) != 0) note_error();
      break;
    }
  }
  // What follows is written after what was copied.
  if (std::fseek(output_, 0, SEEK_END) != 0) note_error();
  return error_ == 0 && target.error_ == 0;
}

void cut_on_signal(Channel& channel, std::string_view layout) {
  install_guard();
  if (channel.output_ == nullptr) return;
  for (std::size_t i = 0; i < signal_names.size(); ++i) {
    // After an empty line, as a message is; a line cut short is ended instead.
    const std::string text = "\n" + format_line(layout, {signal_names[i]}) + "\n";
    CutLine& line = cut_lines[i];
    line.size = 0;
    if (text.size() > line_room) continue;
    std::memcpy(line.text, text.data(), text.size());
    line.size = text.size();
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cut_descriptor = ::fileno(channel.output_);
  channel.says_cut_ = true;
}

bool create_new_file_cut_on_signal(Channel& channel, const std::string& name, std::string_view layout) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  for (const int signal_number : guarded_signals) sigaddset(&held, signal_number);
  ::sigprocmask(SIG_BLOCK, &held, &before);
  const bool made = channel.create_new_file(name);
  if (made) cut_on_signal(channel, layout);
  // A signal that came meanwhile is taken now, with the line set.
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return made;
}

void Channel::stop_saying_cut() {
  if (!says_cut_) return;
  cut_descriptor = -1;
  says_cut_ = false;
}

}  // namespace textio
