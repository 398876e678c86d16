// The fixed-column record reader on arbitrary records, with every layout a
// DATABASE is read with and the command line's own.
#include <string>
#include <vector>

#include "database/format.h"
#include "testing/fuzz/fuzz_support.h"
#include "textio/textio.h"

// The parsed records are dropped: what counts is that reading ends without a crash, whatever the
// lines hold.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = truv_fuzz::text_of(data, size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    // The last line has no newline, and min turns the failed search into the end of the text.
    // "a\n" gives "a" and an empty line; empty data gives one empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  namespace format = database::format;
  for (const std::string_view layout :
       {format::header_read, format::title, format::day_names, format::period_map, format::tour, format::precinct_read,
        format::day_parameters_read, format::pattern_read, format::tour_data_read, format::period_values,
        std::string_view("80A1"), std::string_view("50A1"), std::string_view("A")}) {
    const textio::Record record = textio::parse_records(layout, lines);
    (void)record;
  }
  // The period map's layout depends on the number of periods, so each count from 1 to 24 is tried.
  for (int count = 1; count <= 24; ++count) textio::parse_records(format::period_map_read(count), lines);
  return 0;
}
