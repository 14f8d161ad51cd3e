/*
 * Joins JSON values into arrays and objects. Array elements are written here, numbers through
 * json_number and texts through json_string, while each object member's value is pasted in
 * unchanged, so callers must pass it as valid JSON text. An empty input gives "[]" or "{}".
 */
#include "reporting/json_writer.h"

#include <cmath>

#include "text_format.h"

namespace mpxcheck {

std::string json_number_array(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_number(values[i]);
  }
  return out + "]";
}

std::string json_string_array(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_string(texts[i]);
  }
  return out + "]";
}

// Members are separated by ", " with no line breaks; only the key is escaped here.
std::string json_inline_object(const std::vector<JsonMember>& members) {
  std::string out = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += (i > 0 ? ", " : "") + json_string(members[i].key) + ": " + members[i].value;
  }
  return out + "}";
}

// Each member is indented two spaces, every member but the last ends with a comma, and the closing
// brace is followed by a line end, so an empty list gives "{\n}\n".
std::string json_object(const std::vector<JsonMember>& members) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += "  " + json_string(members[i].key) + ": " + members[i].value;
    out += i + 1 < members.size() ? ",\n" : "\n";
  }
  return out + "}\n";
}

}  // namespace mpxcheck
