// Writes JSON text, so scripts get valid UTF-8 whatever bytes a file name holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json_text.h"

namespace mpxcheck {

// One member of a flat JSON object; `value` is already JSON text.
struct JsonMember {
  std::string key;
  std::string value;
};

// A report's number: nine significant digits, or null when absent or not finite. Kept under the
// reports' short name; the one writer of JSON numbers is mpx::json_number.
inline std::string json_number(std::optional<double> value) {
  return mpx::json_number(value, mpx::JsonDigits::nine_significant);
}
// Always valid UTF-8: ill-formed bytes (a file name is not text) become U+FFFD; the same
// escaper writes mpxset's set.json.
using mpx::json_string;
std::string json_number_array(const std::vector<double>& values);
std::string json_string_array(const std::vector<std::string>& texts);

// {"key": value, ...} on one line.
std::string json_inline_object(const std::vector<JsonMember>& members);

// {"key": value, ...} with one member a line.
std::string json_object(const std::vector<JsonMember>& members);

}  // namespace mpxcheck
