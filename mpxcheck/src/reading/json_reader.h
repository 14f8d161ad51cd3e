// A small reader for JSON text (RFC 8259), enough for the manifests mpxcheck pairs recordings with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mpxcheck {

struct JsonField;

struct JsonNode {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;               // a string's characters, UTF-8
  std::vector<JsonNode> items;    // an array's elements
  std::vector<JsonField> fields;  // an object's members, in the order written

  // The member named `key` of an object, or nullptr.
  const JsonNode* find(std::string_view key) const;
};

struct JsonField {
  std::string key;
  JsonNode value;
};

// Parses one JSON value filling the whole text (blanks around it allowed). Throws CheckError
// naming the byte offset and what was expected there.
JsonNode parse_json(std::string_view text);

// A set.json manifest's text: JSON holding a list of files that is not empty. Throws CheckError
// starting with `where` (the manifest's name).
JsonNode parse_manifest_json(std::string_view text, const std::string& where);

}  // namespace mpxcheck
