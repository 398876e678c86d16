/*
 * Fills the keyword table in two steps: the texts, then the kinds, given out as consecutive runs
 * in table order.
 */
#include "language/language.h"

namespace language {

namespace {
constexpr std::string_view too_many_keywords =
    "/,' ***INTERNAL ERROR: TOO MANY KEYWORDS AT TYPE ',I2,' - EXECUTION TERMINATED'";
}  // namespace

void build_keyword_texts(KeywordTable& keywords) {
  for (int k = 1; k <= keyword_count; ++k) {
    std::string text(keyword_texts[static_cast<std::size_t>(k - 1)]);
    // Padding to a name's width lets find_keyword compare whole strings.
    text.resize(workspace::name_words, ' ');
    keywords.text[static_cast<std::size_t>(k)] = text;
  }
}

void set_keyword_kinds(KeywordTable& keywords, textio::Channel& out) {
  int k = 0;
  for (int t = 1; t <= kind_count; ++t) {
    // The count of keywords before this kind: 0, 4, 9 and 22.
    keywords.kind_start[static_cast<std::size_t>(t)] = k;
    for (int i = 0; i < kind_sizes[static_cast<std::size_t>(t - 1)]; ++i) {
      if (++k > keyword_count) textio::fatal(out, too_many_keywords, {t});
      keywords.kind[static_cast<std::size_t>(k)] = t;
    }
  }
}

}  // namespace language
