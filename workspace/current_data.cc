#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "textio/textio.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {
constexpr std::string_view word_outside =
    "/,' ***INTERNAL ERROR: WORD ',I6,' IS OUTSIDE CURRENT-DATA - EXECUTION TERMINATED'";
constexpr std::uint32_t blank = ' ';
}  // namespace

namespace {
std::uint32_t* zeroed_words(int count) {
  void* words = std::calloc(static_cast<std::size_t>(count), sizeof(std::uint32_t));
  if (words == nullptr) throw std::bad_alloc();
  return static_cast<std::uint32_t*>(words);
}
}  // namespace

CurrentData::CurrentData(textio::Channel& out, int size)
    : out_(out),
      size_(size),
      scratch_base_(size + 1),
      lowest_scratch_(size + 1),
      main_(zeroed_words(size + 1)),
      companion_(zeroed_words(size + 1)) {}

void CurrentData::reset() {
  scratch_base_ = size_ + 1;
  next_free_ = 1;
  data_start_ = 1;
  smoothing_on_ = 0;
  // Only the words handed out since the workspace was made hold anything: the
  // tables below the high-water mark and the command lists above the lowest
  // scratch base.
  std::memset(main_.get(), 0, sizeof(std::uint32_t) * static_cast<std::size_t>(maximum_used_));
  std::memset(companion_.get(), 0, sizeof(std::uint32_t) * static_cast<std::size_t>(maximum_used_));
  std::memset(main_.get() + lowest_scratch_, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(size_ + 1 - lowest_scratch_));
  maximum_used_ = 0;
  lowest_scratch_ = size_ + 1;
}

void CurrentData::copy_in_use(Image& image) const {
  const std::size_t words = static_cast<std::size_t>(next_free_);  // word 0 and words 1 .. NEXT-FREE - 1
  image.main.assign(main_.get(), main_.get() + words);
  image.companion.assign(companion_.get(), companion_.get() + words);
  image.next_free = next_free_;
  image.data_start = data_start_;
  image.smoothing_on = smoothing_on_;
}

void CurrentData::restore(const Image& image) {
  std::memcpy(main_.get(), image.main.data(), sizeof(std::uint32_t) * image.main.size());
  std::memcpy(companion_.get(), image.companion.data(), sizeof(std::uint32_t) * image.companion.size());
  next_free_ = image.next_free;
  data_start_ = image.data_start;
  smoothing_on_ = image.smoothing_on;
}

int CurrentData::allocate(int size) {
  const int base = next_free_;
  // Tested after the move: a table may not reach the word just below the command
  // lists, so asking for exactly the words left fails too.
  if (size < 0 || size >= scratch_base_ - next_free_) textio::abandon_command(out_, insufficient_storage);
  next_free_ += size;
  // The companion words belong to the record as well: smoothing state of an
  // earlier READ must not leak into the new records.
  std::memset(main_.get() + base, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(size));
  std::memset(companion_.get() + base, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(size));
  maximum_used_ = std::max(maximum_used_, next_free_);
  return base;
}

int CurrentData::take_scratch(int size) {
  if (size < 0 || size >= scratch_base_ - next_free_) textio::abandon_command(out_, insufficient_temporary_storage);
  scratch_base_ -= size;
  lowest_scratch_ = std::min(lowest_scratch_, scratch_base_);
  return scratch_base_;
}

int CurrentData::checked(int word) const {
  if (word < 1 || word > size_) textio::fatal(out_, word_outside, {word});
  return word;
}

std::string CurrentData::text(int word, int length) const {
  std::string text(static_cast<std::size_t>(length), ' ');
  for (int i = 0; i < length; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>(main_[checked(word + i)]);
  return text;
}

void CurrentData::set_text(int word, int length, std::string_view text) {
  for (int i = 0; i < length; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    main_[checked(word + i)] = at < text.size() ? static_cast<unsigned char>(text[at]) : blank;
  }
}

int find_name(const CurrentData& data, std::string_view name, int table, int count) {
  std::string wanted(name.substr(0, name_words));
  wanted.resize(name_words, ' ');
  for (int j = 1; j <= count; ++j)
    if (data.name(table + name_words * (j - 1)) == wanted) return j;
  return 0;
}

// When several entries are equal the last one wins.
int find_word(const CurrentData& data, int word, int table, int count) {
  for (int j = count; j >= 1; --j)
    if (data.integer(table + j - 1) == word) return j;
  return 0;
}

void copy_words(CurrentData& data, int from, int to, int count) {
  for (int i = 0; i < count; ++i) data.set_integer(to + i, data.integer(from + i));
}

}  // namespace workspace
