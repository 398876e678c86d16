/*
 * Fills the run's keyword table, which counts from 1. build_keyword_texts writes the blank-padded
 * words and set_keyword_kinds gives them kind numbers. Both follow the order of keyword_texts, so
 * a word added or moved there must be matched in kind_sizes.
 */
#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::string_view too_many_keywords =
    "/,' ***INTERNAL ERROR: TOO MANY KEYWORDS AT TYPE ',I2,' - EXECUTION TERMINATED'";

constexpr std::array<std::string_view, KeywordTable::keyword_count> keyword_texts = {
    "DAY",  "TOUR", "DIVISION", "PRECINCT", "P",    "C",     "T",    "F",    "A",    "ADD",
    "ALOC", "DISP", "END",      "HEADR",    "LIST", "MEET",  "READ", "SET",  "WRITE", "FOR",
    "CAR",  "CARS", "TO",       "BY",       "DATA", "HOUR", "HOURS", "ON"};
// How many keywords each kind has, in table order: levels, table letters, commands, qualifiers.
constexpr std::array<int, KeywordTable::kind_count> kind_sizes = {4, 5, 10, 9};
}  // namespace

void build_keyword_texts(KeywordTable& keywords) {
  for (int k = 1; k <= KeywordTable::keyword_count; ++k) {
    std::string text(keyword_texts[static_cast<std::size_t>(k - 1)]);
    text.resize(workspace::name_words, ' ');
    keywords.text[static_cast<std::size_t>(k)] = text;
  }
}

void set_keyword_kinds(Run& run) {
  KeywordTable& keywords = run.keywords;
  int k = 0;
  for (int t = 1; t <= KeywordTable::kind_count; ++t) {
    // The index just before the kind's first keyword: 0, 4, 9 and 19. DISP is keyword 12 of kind
    // 3, so it is number 12 - 9 = 3 among the commands.
    keywords.kind_start[static_cast<std::size_t>(t)] = k;
    for (int i = 0; i < kind_sizes[static_cast<std::size_t>(t - 1)]; ++i) {
      if (++k > KeywordTable::keyword_count) textio::fatal(run.output, too_many_keywords, {t});
      keywords.kind[static_cast<std::size_t>(k)] = t;
    }
  }
}

}  // namespace shell
