// The evaluations already made, and the passes of them, kept by their inputs so
// that an hour asked for again is served rather than evaluated anew. Every key is
// the inputs themselves, word for word: a value is never served for other inputs.
//
// Each table is set-associative (four slots a set, the oldest of a full set
// giving way) and grows with what it is asked to keep: it is made small at its
// first store, and doubles each time it has taken in as many new entries as it
// has slots, up to a size set by the hours of the loaded data. A run that
// evaluates little never makes a large table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace model {

// The words of an input: the call rate (a double, as the smoothing's carried
// calls make it), the service time, f1, f2 and the cars (of an evaluation, or
// the whole cars of a pass), and the nine dispatch fractions. Only inputs whose
// other values are single-precision words have a key.
struct KeptKey {
  std::uint64_t call_rate = 0;
  std::array<std::uint32_t, 13> words{};
  bool operator==(const KeptKey&) const = default;
};

// One table of kept values: six doubles and a few bits of state for each key.
class KeptTable {
 public:
  struct Slot {
    KeptKey key;
    std::uint32_t state = 0;  // the owner's bits
    std::array<double, 6> values{};
  };
  static constexpr int ways = 4;
  static constexpr int first_sets = 64;

  // The slot of the key, or nullptr.
  const Slot* find(const KeptKey& key) const;
  void store(const KeptKey& key, std::uint32_t state, const std::array<double, 6>& values);
  // The table may grow to this many sets (a power of two), and starts with
  // `first` when it is made.
  void limit_sets(std::size_t most, std::size_t first);
  std::size_t slots() const { return slots_.size(); }

 private:
  // Where a key may stand, and a tag of it that is never 0 (the tag of an empty slot).
  struct Place {
    std::size_t set;
    std::uint32_t tag;
  };
  Place place_of(const KeptKey& key) const;
  void make(std::size_t sets);
  void grow();
  std::vector<Slot> slots_;          // made at the first store
  std::vector<std::uint32_t> tags_;  // of each slot, a set's four together: a miss reads one line
  std::vector<std::uint8_t> next_;   // per set, the way that gives way next
  std::size_t most_sets_ = 8192;
  std::size_t first_sets_ = first_sets;
  std::size_t taken_ = 0;            // new entries since the table last grew
};

// The evaluations of whole hours, and the passes at m cars of which they are
// made: the pass at m + 1 cars of an evaluation at n is the pass at m + 1 of
// the evaluation at n + 1, which serves it again.
class EvaluationCache {
 public:
  KeptTable hours;
  KeptTable passes;
  long long evaluations = 0;  // asked for
  long long served = 0;       // of which served from the table
  long long passes_served = 0;
  // Sized for this many loaded precinct-day hours: a table may hold several
  // evaluations of an hour (its cars change in a search), passes fewer.
  void fit_to_hours(long long hours);
};

}  // namespace model
