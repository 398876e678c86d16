// What the tests of the import share: the example area as a template, and a run
// of `truv import` with what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "import/import.h"

namespace import_test {

inline std::string area_path() { return std::string(TRUV_SOURCE_DIR) + "/example/area.db"; }

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline Result import(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  Result result;
  result.status = import_calls::run_import(arguments, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace import_test
