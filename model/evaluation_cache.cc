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

// Each word multiplied by a constant of its own, the products rotated apart and
// folded, then mixed through (the finaliser of MurmurHash3): the inputs of
// neighbouring hours differ in their low bits, which this carries into all
// bits, and the products do not wait on each other.
KeptTable::Place KeptTable::place_of(const KeptKey& key) const {
  const auto pair = [&key](std::size_t i) {
    return static_cast<std::uint64_t>(key.words[i]) << 32 | key.words[i + 1];
  };
  std::uint64_t h = key.call_rate * 0x9e3779b97f4a7c15ULL;
  h ^= std::rotl(pair(0) * 0xc2b2ae3d27d4eb4fULL, 9);
  h ^= std::rotl(pair(2) * 0x165667b19e3779f9ULL, 18);
  h ^= std::rotl(pair(4) * 0xd6e8feb86659fd93ULL, 27);
  h ^= std::rotl(pair(6) * 0xff51afd7ed558ccdULL, 36);
  h ^= std::rotl(pair(8) * 0xc4ceb9fe1a85ec53ULL, 45);
  h ^= std::rotl(pair(10) * 0x9fb21c651e98df25ULL, 54);
  h ^= std::rotl(static_cast<std::uint64_t>(key.words[12]) * 0x94d049bb133111ebULL, 63);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  const std::size_t sets = slots_.size() / ways;  // a power of two
  return {static_cast<std::size_t>(h) & (sets - 1), static_cast<std::uint32_t>(h >> 32) | 1u};
}

const KeptTable::Slot* KeptTable::find(const KeptKey& key) const {
  if (slots_.empty()) return nullptr;
  const Place place = place_of(key);
  const std::size_t first = place.set * ways;
  for (std::size_t w = first; w < first + ways; ++w)
    if (tags_[w] == place.tag && slots_[w].key == key) return &slots_[w];
  return nullptr;
}

void KeptTable::make(std::size_t sets) {
  slots_.assign(sets * ways, Slot{});
  tags_.assign(sets * ways, 0);
  next_.assign(sets, 0);
}

void KeptTable::store(const KeptKey& key, std::uint32_t state, const std::array<double, 6>& values) {
  if (slots_.empty()) {
    make(std::min(first_sets_, most_sets_));
  } else if (taken_ >= slots_.size() && slots_.size() / ways < most_sets_) {
    grow();
  }
  const Place place = place_of(key);
  const std::size_t first = place.set * ways;
  std::size_t at = first + ways;
  for (std::size_t w = first; w < first + ways && at == first + ways; ++w)
    if (tags_[w] == place.tag && slots_[w].key == key) at = w;
  if (at == first + ways) {
    ++taken_;
    for (std::size_t w = first; w < first + ways && at == first + ways; ++w)
      if (tags_[w] == 0) at = w;
    if (at == first + ways) {
      at = first + next_[place.set];
      next_[place.set] = static_cast<std::uint8_t>((next_[place.set] + 1) % ways);
    }
  }
  tags_[at] = place.tag;
  slots_[at].key = key;
  slots_[at].state = state;
  slots_[at].values = values;
}

// Twice the sets, every entry moved to its set in the larger table.
void KeptTable::grow() {
  const std::vector<Slot> old_slots = std::move(slots_);
  const std::vector<std::uint32_t> old_tags = std::move(tags_);
  make(old_slots.size() / ways * 2);
  for (std::size_t i = 0; i < old_slots.size(); ++i) {
    if (old_tags[i] == 0) continue;
    const Place place = place_of(old_slots[i].key);
    for (std::size_t w = place.set * ways; w < place.set * ways + ways; ++w) {
      if (tags_[w] == 0) {
        tags_[w] = place.tag;
        slots_[w] = old_slots[i];
        break;
      }
    }
  }
  taken_ = 0;
}

void KeptTable::limit_sets(std::size_t most, std::size_t first) {
  most_sets_ = std::max(most_sets_, most);
  first_sets_ = std::max(first_sets_, first);
}

// Made with a slot for each loaded hour (the tables grow from there as they fill).
void EvaluationCache::fit_to_hours(long long loaded_hours) {
  hours.limit_sets(sets_for(loaded_hours * hour_slots), sets_for(loaded_hours));
  passes.limit_sets(sets_for(loaded_hours * pass_slots), sets_for(loaded_hours / 2));
}

}  // namespace model
