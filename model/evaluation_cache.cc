#include "model/evaluation_cache.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace model {

namespace {

// Slots kept for each loaded precinct-day hour: an hour is evaluated at a few
// numbers of cars (ALOC's trials, MEET's searches, the tables' final cars), and
// in smoothing with its carried calls too. A planning session (ALOC, MEET and
// the tables) keeps about four an hour, so the table is made with room for
// five: grown within the session, it would move all it holds at each doubling,
// and with four its fuller sets would give more of them way.
constexpr long long hour_slots = 8;
constexpr long long first_hour_slots = 5;

// The low byte of a tag word: bit 0 marks a slot in use, bits 1 to 5 hold the
// state stored with the key, and bits 6 and 7 of a set's first tag the way of
// the full set that gives way next. The key's tag lies above.
constexpr std::uint32_t low_bits = 0xff;
constexpr std::uint32_t used = 1;
constexpr std::uint32_t state_bits = 0x3e;
constexpr int next_way_shift = 6;
constexpr std::uint32_t next_way_bits = 3u << next_way_shift;

// As many sets as the slots need, whatever the number: the room kept for each
// hour is the same in a city of any size.
std::size_t sets_for(long long slots) {
  const long long sets = std::max<long long>(KeptTable::first_sets, (slots + KeptTable::ways - 1) / KeptTable::ways);
  return static_cast<std::size_t>(sets);
}

// Word by word, in line: the mixes are compared at every evaluation.
bool same_mix(const MixWords& a, const MixWords& b) {
  std::uint32_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ b[i];
  return differ == 0;
}

}  // namespace

std::uint32_t MixTable::number_of(const MixWords& mix) {
  // The hours of one range share their mix.
  if (last_number_ != 0 && same_mix(mix, last_)) return last_number_;
  if (index_.empty()) index_.assign(64, 0);
  std::uint64_t h = 0;
  for (const std::uint32_t word : mix) h = mixed(h ^ word);
  const std::size_t mask = index_.size() - 1;
  std::size_t at = static_cast<std::size_t>(h) & mask;
  while (index_[at] != 0 && !same_mix(mixes_[index_[at] - 1], mix)) at = (at + 1) & mask;
  if (index_[at] == 0) {
    if (mixes_.size() >= most_mixes) return 0;
    mixes_.push_back(mix);
    index_[at] = static_cast<std::uint32_t>(mixes_.size());
    // At most half full: double the index and place every number again.
    if (2 * mixes_.size() > index_.size()) {
      index_.assign(index_.size() * 2, 0);
      const std::size_t wider = index_.size() - 1;
      for (std::size_t n = 0; n < mixes_.size(); ++n) {
        std::uint64_t g = 0;
        for (const std::uint32_t word : mixes_[n]) g = mixed(g ^ word);
        std::size_t place = static_cast<std::size_t>(g) & wider;
        while (index_[place] != 0) place = (place + 1) & wider;
        index_[place] = static_cast<std::uint32_t>(n + 1);
      }
      last_ = mix;
      last_number_ = static_cast<std::uint32_t>(mixes_.size());
      return last_number_;
    }
  }
  last_ = mix;
  last_number_ = index_[at];
  return last_number_;
}

KeptTable::Place KeptTable::place_of(std::uint64_t hash) const {
  return {set_of(hash, sets_), static_cast<std::uint32_t>(hash >> 40) << 8};
}

// The tags and the four slots together: reading the tags first and then the one
// slot a find reads would wait for the tags before the slot is asked for.
void KeptTable::prefetch(std::uint64_t hash) const {
  if (sets_ == 0) return;
  const std::size_t first = place_of(hash).set * ways;
  __builtin_prefetch(&tags_[first]);
  for (std::size_t w = first; w < first + ways; ++w) __builtin_prefetch(&slots_[w]);
}

KeptTable::Found KeptTable::find(const KeptKey& key, std::uint64_t hash) const {
  if (sets_ == 0) return {};
  const Place place = place_of(hash);
  const std::size_t first = place.set * ways;
  for (std::size_t w = first; w < first + ways; ++w)
    if (tags_[w] != 0 && (tags_[w] & ~low_bits) == place.tag && slots_[w].key == key)
      return {&slots_[w], tags_[w] & state_bits};
  return {};
}

template <class T>
KeptTable::Block<T>::Block(std::size_t count) : size(count) {
  const std::size_t bytes = std::max<std::size_t>(count * sizeof(T), 64);
  constexpr std::size_t huge_page = std::size_t{1} << 21;
  // Huge pages only for a table beyond the processor's caches: the first touch
  // of a huge page fills all of it, and a table is made with room to grow.
  constexpr std::size_t huge_table = 4 * huge_page;
  if (bytes >= huge_table) {
    // Whole huge pages, asked for before the memory is first touched.
    const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    data = static_cast<T*>(std::aligned_alloc(huge_page, rounded));
#ifdef MADV_HUGEPAGE
    if (data != nullptr) madvise(data, rounded, MADV_HUGEPAGE);
#endif
  } else {
    data = static_cast<T*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  }
  if (data == nullptr) throw std::bad_alloc();
}

template <class T>
KeptTable::Block<T>& KeptTable::Block<T>::operator=(Block&& other) noexcept {
  if (this != &other) {
    std::free(data);
    data = other.data;
    size = other.size;
    other.data = nullptr;
    other.size = 0;
  }
  return *this;
}

template <class T>
KeptTable::Block<T>::~Block() {
  std::free(data);
}

template struct KeptTable::Block<KeptTable::Slot>;
template struct KeptTable::Block<std::uint32_t>;

void KeptTable::make(std::size_t sets) {
  const std::size_t room = std::max(sets, most_sets_) * ways;
  slots_ = Block<Slot>(room);
  tags_ = Block<std::uint32_t>(room);
  std::fill_n(tags_.data, sets * ways, 0u);
  sets_ = sets;
}

void KeptTable::store(const KeptKey& key, std::uint64_t hash, std::uint32_t state, const std::array<double, 6>& values) {
  if (sets_ == 0) {
    make(std::min(first_sets_, most_sets_));
  } else if (taken_ >= slots() && sets_ < most_sets_) {
    grow();
  }
  const Place place = place_of(hash);
  const std::size_t first = place.set * ways;
  std::size_t at = first + ways;
  for (std::size_t w = first; w < first + ways && at == first + ways; ++w)
    if (tags_[w] != 0 && (tags_[w] & ~low_bits) == place.tag && slots_[w].key == key) at = w;
  if (at == first + ways) {
    ++taken_;
    for (std::size_t w = first; w < first + ways && at == first + ways; ++w)
      if (tags_[w] == 0) at = w;
    if (at == first + ways) {
      // Full: the ways give way in turn, the oldest entry first.
      const std::uint32_t next = (tags_[first] & next_way_bits) >> next_way_shift;
      at = first + next;
      tags_[first] = (tags_[first] & ~next_way_bits) | ((next + 1) % ways) << next_way_shift;
    }
  }
  tags_[at] = place.tag | (tags_[at] & next_way_bits) | (state & state_bits) | used;
  slots_[at].key = key;
  slots_[at].values = values;
}

// Twice the sets, every entry moved to its set in the larger table: set s
// splits into sets 2s and 2s + 1, which set s alone fills, so an entry always
// finds a free way there. Split from the last set down, each set is emptied
// before an entry of a set below it moves in.
void KeptTable::grow() {
  const std::size_t old_sets = sets_;
  const std::size_t sets = std::min(old_sets * 2, most_sets_);
  if (sets == old_sets * 2 && sets * ways <= slots_.size) {
    std::fill_n(tags_.data + old_sets * ways, old_sets * ways, 0u);
    sets_ = sets;
    for (std::size_t set = old_sets; set-- > 0;) {
      const std::size_t first = set * ways;
      std::array<std::uint32_t, ways> held_tags;
      std::array<Slot, ways> held;
      for (std::size_t w = 0; w < ways; ++w) {
        held_tags[w] = tags_[first + w];
        if (held_tags[w] != 0) held[w] = slots_[first + w];
        tags_[first + w] = 0;
      }
      for (std::size_t w = 0; w < ways; ++w)
        if (held_tags[w] != 0) move_in(held_tags[w], held[w]);
    }
  } else {
    // Allowed more sets since it was made, or not twice as many: a table with
    // room for them.
    const Block<Slot> old_slots = std::move(slots_);
    const Block<std::uint32_t> old_tags = std::move(tags_);
    make(sets);
    for (std::size_t i = 0; i < old_sets * ways; ++i)
      if (old_tags[i] != 0) move_in(old_tags[i], old_slots[i]);
  }
  taken_ = 0;
}

// An entry moved into the table as it now is, with its tag word: into the
// first free way of its set, which a doubling always leaves. Every set starts
// its turns again. In a table grown less than twice, a set may have no way
// free, and the entry is let go as a full set lets one go.
void KeptTable::move_in(std::uint32_t tag, const Slot& slot) {
  const std::size_t first = place_of(hash_of(slot.key)).set * ways;
  for (std::size_t w = first; w < first + ways; ++w) {
    if (tags_[w] == 0) {
      tags_[w] = tag & ~next_way_bits;
      slots_[w] = slot;
      return;
    }
  }
}

void KeptTable::limit_sets(std::size_t most, std::size_t first) {
  most_sets_ = std::max(most_sets_, most);
  first_sets_ = std::max(first_sets_, first);
}

// Made with the slots a session fills (the table grows from there as it fills).
void EvaluationCache::fit_to_hours(long long loaded_hours) {
  hours.limit_sets(sets_for(loaded_hours * hour_slots), sets_for(loaded_hours * first_hour_slots));
}

}  // namespace model
