// Values of a calls file mapped to what the DATABASE takes: a dispatch system's
// priority codes to the priorities 1-3 (--priority-map), its beats or districts
// to the DATABASE's precincts (--precinct-map), and the values that stand for
// none (--missing).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace import_calls {

// Codes to values. A code is matched, in any case, by the first that fits of: an
// exact code; a range of whole numbers (4-9, where ranges are taken) that holds
// it; the longest prefix pattern (2* for every code that begins with 2).
class CodeMap {
 public:
  // From "CODE=VALUE,CODE=VALUE"; nothing, and `problem`, for an item of no such form.
  static std::optional<CodeMap> parse(std::string_view text, bool ranges, std::string& problem);
  explicit CodeMap(bool ranges = false) : ranges_(ranges) {}
  // Adds one code, an exact one or a pattern; false when it is there already.
  bool add(std::string_view code, std::string value);
  const std::string* find(std::string_view code) const;
  bool empty() const { return exact_.empty() && prefixes_.empty() && ranges_of_.empty(); }
  std::vector<std::string> values() const;

 private:
  struct Range {
    long from;
    long to;
    std::string value;
  };
  bool ranges_;
  std::map<std::string, std::string> exact_;     // upper-cased codes
  std::map<std::string, std::string> prefixes_;  // the patterns without their *
  std::vector<Range> ranges_of_;
};

// Markers that stand for a missing value: exact, or a prefix before a final *
// (Jan 1 1900*).
class MissingMarkers {
 public:
  void add(std::string marker);
  bool stands_for_none(std::string_view value) const;
  bool empty() const { return exact_.empty() && prefixes_.empty(); }

 private:
  std::vector<std::string> exact_;
  std::vector<std::string> prefixes_;
};

// A value as the maps and --exclude match it, in any case: blanks around it
// removed, upper-cased.
std::string match_key(std::string_view text);

// A name as TRUV's commands match it: upper-cased, blanks around it removed,
// its first 8 characters.
std::string command_name(std::string_view text);

// The codes met in a column, with their counts; the first 40 each, the others together.
struct CodeCounts {
  static constexpr std::size_t most = 40;
  std::map<std::string, std::int64_t> counts;
  std::int64_t others = 0;
  void add(std::string_view code);
};

}  // namespace import_calls
