#include "model/evaluation_cache.h"

#include <algorithm>
#include <bit>

namespace model {

namespace {

// Slots kept for each loaded precinct-day hour: an hour is evaluated at a few
// numbers of cars (ALOC's trials, MEET's searches, the tables' final cars), and
// in smoothing with its carried calls too; its passes are shared by neighbouring
// numbers of cars.
constexpr long long hour_slots = 8;
constexpr long long pass_slots = 4;

std::size_t sets_for(long long slots) {
  const long long sets = std::max<long long>(KeptTable::first_sets, slots / KeptTable::ways);
  return std::bit_ceil(static_cast<std::size_t>(sets));
}

}  // namespace

// A multiply and a rotation a word: the inputs of neighbouring hours differ in
// their low bits, which the product carries into the high ones the set is taken from.
std::size_t KeptTable::set_of(const KeptKey& key) const {
  std::uint64_t h = 0;
  const auto mix = [&h](std::uint64_t word) { h = std::rotl((h ^ word) * 0x9e3779b97f4a7c15ULL, 29); };
  mix(key.call_rate);
  for (std::size_t i = 0; i + 1 < key.words.size(); i += 2)
    mix(static_cast<std::uint64_t>(key.words[i]) << 32 | key.words[i + 1]);
  mix(key.words.back());
  const std::size_t sets = slots_.size() / ways;  // a power of two
  return static_cast<std::size_t>((h * 0x9e3779b97f4a7c15ULL) >> 32) & (sets - 1);
}

const KeptTable::Slot* KeptTable::find(const KeptKey& key) const {
  if (slots_.empty()) return nullptr;
  const Slot* set = &slots_[set_of(key) * ways];
  for (int w = 0; w < ways; ++w)
    if (set[w].state != 0 && set[w].key == key) return &set[w];
  return nullptr;
}

void KeptTable::store(const KeptKey& key, std::uint32_t state, const std::array<double, 6>& values) {
  if (slots_.empty()) {
    slots_.resize(static_cast<std::size_t>(first_sets) * ways);
    next_.assign(first_sets, 0);
  } else if (taken_ >= slots_.size() && slots_.size() / ways < most_sets_) {
    grow();
  }
  const std::size_t s = set_of(key);
  Slot* set = &slots_[s * ways];
  int way = -1;
  for (int w = 0; w < ways && way < 0; ++w)
    if (set[w].state != 0 && set[w].key == key) way = w;
  if (way < 0) {
    ++taken_;
    for (int w = 0; w < ways && way < 0; ++w)
      if (set[w].state == 0) way = w;
    if (way < 0) {
      way = next_[s];
      next_[s] = static_cast<std::uint8_t>((way + 1) % ways);
    }
  }
  set[way].key = key;
  set[way].state = state | 1u;
  set[way].values = values;
}

// Twice the sets, every entry moved to its set in the larger table.
void KeptTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  next_.assign(slots_.size() / ways, 0);
  for (const Slot& slot : old) {
    if (slot.state == 0) continue;
    const std::size_t s = set_of(slot.key);
    Slot* set = &slots_[s * ways];
    for (int w = 0; w < ways; ++w) {
      if (set[w].state == 0) {
        set[w] = slot;
        break;
      }
    }
  }
  taken_ = 0;
}

void KeptTable::limit_sets(std::size_t sets) { most_sets_ = std::max(most_sets_, sets); }

void EvaluationCache::fit_to_hours(long long loaded_hours) {
  hours.limit_sets(sets_for(loaded_hours * hour_slots));
  passes.limit_sets(sets_for(loaded_hours * pass_slots));
}

}  // namespace model
