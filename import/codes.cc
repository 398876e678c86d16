/*
 * Turns texts of codes into lookups that match in any case. A list is split into items, and each
 * is filed by its form as an exact code, a prefix pattern or a range; a search then tries the
 * exact codes, the ranges and the prefixes in that order. Adding and searching both pass the code
 * through match_key, so the two sides agree on blanks and case. Missing markers are compared as
 * they stand.
 */
#include "import/codes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "import/csv.h"

namespace import_calls {

namespace {

// The whole text must be a number that fits a long: "12A", "+5" and an empty text give nothing,
// while "05" gives 5 and so falls in a range 4-9.
std::optional<long> whole_number(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CodeMap> CodeMap::parse(std::string_view text, bool ranges, std::string& problem) {
  CodeMap map(ranges);
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = trimmed(text.substr(0, comma));
    // Without the test for npos, npos + 1 would wrap to 0 and the last item would be read again
    // for ever. A comma at the very end is accepted, an empty item between two commas is not.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos || trimmed(item.substr(0, equals)).empty() ||
        trimmed(item.substr(equals + 1)).empty()) {
      problem = "'" + std::string(item) + "' is not CODE=VALUE";
      return std::nullopt;
    }
    if (!map.add(item.substr(0, equals), std::string(trimmed(item.substr(equals + 1))))) {
      problem = "the code '" + std::string(trimmed(item.substr(0, equals))) + "' comes twice";
      return std::nullopt;
    }
  }
  if (map.empty()) {
    problem = "no CODE=VALUE is given";
    return std::nullopt;
  }
  return map;
}

bool CodeMap::add(std::string_view code, std::string value) {
  const std::string key = match_key(code);
  // A lone * is too short for a pattern and is kept as an exact code.
  if (key.size() > 1 && key.back() == '*') return prefixes_.emplace(key.substr(0, key.size() - 1), std::move(value)).second;
  // The search starts at 1 so that a leading minus stays a sign: -5-3 runs from -5 to 3.
  const std::size_t dash = key.find('-', 1);
  if (ranges_ && dash != std::string::npos) {
    const std::optional<long> from = whole_number(key.substr(0, dash));
    const std::optional<long> to = whole_number(key.substr(dash + 1));
    // What is no rising range, such as A-B or 9-4, becomes an exact code. Ranges may overlap; find
    // takes the one added first.
    if (from && to && *from <= *to) {
      ranges_of_.push_back({*from, *to, std::move(value)});
      return true;
    }
  }
  return exact_.emplace(key, std::move(value)).second;
}

// The pointer leads into this map, so it must not outlive it; adding a range later may move the
// values of ranges.
const std::string* CodeMap::find(std::string_view code) const {
  const std::string key = match_key(code);
  if (const auto found = exact_.find(key); found != exact_.end()) return &found->second;
  if (const std::optional<long> number = whole_number(key)) {
    for (const Range& range : ranges_of_)
      if (*number >= range.from && *number <= range.to) return &range.value;
  }
  const std::string* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& [prefix, value] : prefixes_) {
    // With 2* and 25* both given, 257 takes the value of 25*.
    if (key.starts_with(prefix) && (best == nullptr || prefix.size() > best_length)) {
      best = &value;
      best_length = prefix.size();
    }
  }
  return best;
}

std::vector<std::string> CodeMap::values() const {
  std::vector<std::string> all;
  for (const auto& [code, value] : exact_) all.push_back(value);
  for (const auto& [code, value] : prefixes_) all.push_back(value);
  for (const Range& range : ranges_of_) all.push_back(range.value);
  return all;
}

void MissingMarkers::add(std::string marker) {
  if (marker.size() > 1 && marker.back() == '*') {
    marker.pop_back();
    prefixes_.push_back(std::move(marker));
  } else {
    exact_.push_back(std::move(marker));
  }
}

bool MissingMarkers::stands_for_none(std::string_view value) const {
  for (const std::string& marker : exact_)
    if (value == marker) return true;
  for (const std::string& prefix : prefixes_)
    if (value.starts_with(prefix)) return true;
  return false;
}

std::string match_key(std::string_view text) {
  std::string made(trimmed(text));
  // toupper is undefined for a negative char, hence the cast for bytes above 127.
  for (char& c : made) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return made;
}

std::string command_name(std::string_view text) {
  std::string name = match_key(text);
  if (name.size() > 8) name.resize(8);
  return name;
}

void CodeCounts::add(std::string_view code) {
  // The cut bounds the memory a long code takes; codes alike in their first 20 bytes are counted
  // as one.
  const std::string key(code.substr(0, 20));
  if (const auto found = counts.find(key); found != counts.end()) {
    ++found->second;
  } else if (counts.size() < most) {
    counts.emplace(key, 1);
  } else {
    ++others;
  }
}

}  // namespace import_calls
