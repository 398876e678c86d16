// The evaluations already made, and the passes of them, kept by their inputs so
// that an hour asked for again is served rather than evaluated anew. Every key is
// the inputs themselves, word for word: a value is never served for other inputs.
//
// Each table is set-associative (four slots a set, the oldest of a full set
// giving way), with a slot of one cache line: the key in four words, the call
// mix (f1, f2 and the nine dispatch fractions) by its number in a table of the
// mixes met. Beside the slots, one word a slot holds a tag of its key and its
// state, a set's four in 16 bytes, so that a miss reads no slot and a hit one;
// the first of them also says which way of a full set gives way next, so that a
// store reads nothing beyond the set's tags and its slot.
// The table of hours is made at its first store with five slots for each
// loaded hour, room for what a planning session keeps, and doubles each time
// it has taken in as many new entries as it has slots, up to a size set by the
// hours of the loaded data; the passes' table stays small, for the next number
// of cars asked soon after. A run that evaluates nothing makes no table, and the
// slots of one that evaluates little are mostly never touched.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace model {

// The finaliser of MurmurHash3: every bit of the word reaches every bit. The
// inputs of neighbouring hours differ in their low bits, which it carries into all.
inline std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// f1, f2 and the nine dispatch fractions of an input, as words.
using MixWords = std::array<std::uint32_t, 11>;

// The call mixes met, each numbered once from 1.
class MixTable {
 public:
  // The number of the mix, or 0 when the table holds as many as it may.
  std::uint32_t number_of(const MixWords& mix);

 private:
  static constexpr std::size_t most_mixes = 1 << 20;
  std::vector<MixWords> mixes_;       // by number - 1
  std::vector<std::uint32_t> index_;  // open addressing by hash: a number, 0 for none
  MixWords last_{};
  std::uint32_t last_number_ = 0;
};

// The words of an input: the call rate, the service time, the cars (of an
// evaluation, or the whole cars of a pass) and the number of the call mix.
struct KeptKey {
  std::uint32_t call_rate = 0;
  std::uint32_t service_time = 0;
  std::uint32_t cars = 0;
  std::uint32_t mix = 0;
  bool operator==(const KeptKey&) const = default;
};

// One table of kept values: six doubles and a few bits of state for each key.
class KeptTable {
 public:
  struct alignas(64) Slot {
    KeptKey key;
    std::array<double, 6> values{};
  };
  static_assert(sizeof(Slot) == 64, "a slot is one cache line");
  static constexpr int ways = 4;
  static constexpr std::size_t first_sets = 64;
  // At most `most_sets` sets until limit_sets allows more.
  explicit KeptTable(std::size_t most_sets) : most_sets_(most_sets) {}

  struct Found {
    const Slot* slot = nullptr;  // none when the key is not kept
    std::uint32_t state = 0;     // the bits stored with it
  };
  Found find(const KeptKey& key) const { return find(key, hash_of(key)); }
  // `state` holds at most 5 bits, above bit 0.
  void store(const KeptKey& key, std::uint32_t state, const std::array<double, 6>& values) {
    store(key, hash_of(key), state, values);
  }
  // The same with the key's hash already formed: where the table keeps it,
  // whatever its size.
  static std::uint64_t hash_of(const KeptKey& key) {
    return mixed((static_cast<std::uint64_t>(key.call_rate) << 32 | key.service_time) ^
                 mixed(static_cast<std::uint64_t>(key.cars) << 32 | key.mix));
  }
  // The set of a hash among `sets`, any number of them: the high word of the
  // product of the hash's low word and the number.
  static std::size_t set_of(std::uint64_t hash, std::size_t sets) {
    return static_cast<std::size_t>((hash & 0xffffffffu) * sets >> 32);
  }
  Found find(const KeptKey& key, std::uint64_t hash) const;
  void store(const KeptKey& key, std::uint64_t hash, std::uint32_t state, const std::array<double, 6>& values);
  // A hint that changes nothing: the set of the key, its tags and its slots, is
  // fetched towards the processor's caches, for a find soon after.
  void prefetch(std::uint64_t hash) const;
  // The table may grow to this many sets, and starts with `first` when it is made.
  void limit_sets(std::size_t most, std::size_t first);
  std::size_t slots() const { return sets_ * ways; }

 private:
  struct Place {
    std::size_t set;
    std::uint32_t tag;  // the key's tag, in the bits above the state's
  };
  Place place_of(std::uint64_t hash) const;
  void make(std::size_t sets);
  void grow();
  void move_in(std::uint32_t tag, const Slot& slot);
  // Memory of its own: a large table asks for huge pages, so that looking up a
  // slot does not also miss the page tables. Not initialised: the table zeroes
  // the tags it uses, and reads a slot only where a tag says it was stored.
  template <class T>
  struct Block {
    T* data = nullptr;
    std::size_t size = 0;
    Block() = default;
    explicit Block(std::size_t count);
    Block(Block&& other) noexcept : data(other.data), size(other.size) { other.data = nullptr, other.size = 0; }
    Block& operator=(Block&& other) noexcept;
    ~Block();
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }
    bool empty() const { return size == 0; }
  };
  // Made at the first store with room for the most sets, of which the first
  // sets_ are in use: the table doubles in place, so that growing touches no
  // memory twice.
  Block<Slot> slots_;
  // Of each slot: its tag and state, 0 when it is empty; the first way's also
  // the way of a full set that gives way next.
  Block<std::uint32_t> tags_;
  std::size_t sets_ = 0;
  std::size_t most_sets_;
  std::size_t first_sets_ = first_sets;
  std::size_t taken_ = 0;            // new entries since the table last grew
};

// The evaluations of whole hours, and the passes at m cars of which they are
// made: the pass at m + 1 cars of an evaluation at n is the pass at m + 1 of
// the evaluation at n + 1, which serves it again.
class EvaluationCache {
 public:
  MixTable mixes;
  KeptTable hours{8192};
  // The passes are asked again soon after (n + 1 cars after n), so a table
  // that stays in the processor's caches serves them.
  KeptTable passes{1024};
  long long evaluations = 0;  // asked for
  long long served = 0;       // of which served from the table
  long long passes_served = 0;
  // Sized for this many loaded precinct-day hours: a table may hold several
  // evaluations of an hour (its cars change in a search).
  void fit_to_hours(long long hours);
};

}  // namespace model
