// Feeds arbitrary bytes to mpxcheck's JSON reader and its manifest reader. Whatever the input:
// - a refusal says where: "bad JSON at byte N" with N inside the text, or the manifest's name;
// - accepted JSON holds only well-formed UTF-8 and finite numbers, has no object with two equal
//   keys, and written out again reads back as the same tree;
// - played Settings taken from a manifest carry finite corrections and name the manifest.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_error.h"
#include "fuzz_checks.h"
#include "reading/json_reader.h"
#include "reading/played_settings.h"

namespace mpxcheck {
namespace {

using fuzz::require;

void check_tree(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::number:
      require(std::isfinite(node.number));
      break;
    case JsonNode::Kind::string:
      require(fuzz::valid_utf8(node.text));
      break;
    case JsonNode::Kind::array:
      for (const JsonNode& item : node.items) check_tree(item);
      break;
    case JsonNode::Kind::object:
      for (std::size_t i = 0; i < node.fields.size(); ++i) {
        require(fuzz::valid_utf8(node.fields[i].key));
        for (std::size_t k = 0; k < i; ++k) require(node.fields[k].key != node.fields[i].key);
        check_tree(node.fields[i].value);
      }
      break;
    default:
      break;
  }
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string written(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::null:
      return "null";
    case JsonNode::Kind::boolean:
      return node.boolean ? "true" : "false";
    case JsonNode::Kind::number: {
      char text[64];
      const auto result = std::to_chars(text, text + sizeof text, node.number);
      return std::string(text, result.ptr);
    }
    case JsonNode::Kind::string:
      return quoted(node.text);
    case JsonNode::Kind::array: {
      std::string out = "[";
      for (const JsonNode& item : node.items) out += (out.size() > 1 ? "," : "") + written(item);
      return out + "]";
    }
    case JsonNode::Kind::object: {
      std::string out = "{";
      for (const JsonField& field : node.fields) {
        out += (out.size() > 1 ? "," : "") + quoted(field.key) + ":" + written(field.value);
      }
      return out + "}";
    }
  }
  return "";
}

bool same_tree(const JsonNode& a, const JsonNode& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text) return false;
  if (!(a.number == b.number)) return false;
  if (a.items.size() != b.items.size() || a.fields.size() != b.fields.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same_tree(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    if (a.fields[i].key != b.fields[i].key) return false;
    if (!same_tree(a.fields[i].value, b.fields[i].value)) return false;
  }
  return true;
}

// "bad JSON at byte N: ..." with N no further than the end of the text.
void check_json_refusal(const std::string& message, std::size_t size) {
  const std::string prefix = "bad JSON at byte ";
  require(fuzz::starts_with(message, prefix));
  std::size_t at = 0;
  const char* first = message.data() + prefix.size();
  const auto result = std::from_chars(first, message.data() + message.size(), at);
  require(result.ec == std::errc{} && at <= size && *result.ptr == ':');
}

}  // namespace

}  // namespace mpxcheck

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const JsonNode root = parse_json(text);
    check_tree(root);
    require(same_tree(parse_json(written(root)), root));
  } catch (const CheckError& error) {
    check_json_refusal(error.what(), size);
  }
  const std::string where = "fuzz/set.json";
  try {
    const PlayedSettings played = manifest_from_text(text, where, "a.wav");
    require(played.source == where);
    require(std::isfinite(played.trim.phase_correction_rad));
    require(std::isfinite(played.trim.amplitude_correction));
    require(played.values.lead_in_seconds >= 0 && played.values.tone_seconds >= 0 &&
            played.values.lead_out_seconds >= 0);
    require(played.warning.empty() || fuzz::starts_with(played.warning, where + ": "));
  } catch (const CheckError& error) {
    require(fuzz::starts_with(error.what(), where + ": "));
  }
  return 0;
}
