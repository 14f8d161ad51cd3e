#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

namespace mpxcheck {

RunResult run_program(const std::vector<std::string>& arguments, const ScratchDir& folder,
                      const std::string& input) {
  return mpx::testing::run_process(arguments, input, folder.path(),
                                   {.file_size_limit_bytes = child_file_limit_bytes});
}

RunResult run_mpxcheck(const std::vector<std::string>& arguments, const ScratchDir& folder) {
  std::vector<std::string> full = {mpxcheck_exe};
  full.insert(full.end(), arguments.begin(), arguments.end());
  return run_program(full, folder);
}

bool make_test_file(const std::filesystem::path& out, const std::vector<std::string>& options,
                    const ScratchDir& folder) {
  std::vector<std::string> arguments = {python_exe, make_mpx_script, "--out", out.string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const RunResult run = run_program(arguments, folder);
  EXPECT_EQ(run.exit_status, 0) << "make_mpx.py failed: " << run.err;
  if (run.exit_status != 0) return false;
  if (!folder.size_limited()) {
    EXPECT_LE(std::filesystem::file_size(out), unlimited_scratch_file_bytes)
        << "a test file this large belongs in a size-limited folder";
  }
  return true;
}

namespace {

// A cursor over JSON text.
struct JsonReader {
  const std::string& text;
  std::size_t at = 0;

  void skip_space() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  bool take(char c) {
    skip_space();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at < text.size() && text[at] != '"') {
      if (text[at] == '\\' && at + 1 < text.size()) ++at;
      out += text[at++];
    }
    if (at >= text.size()) return std::nullopt;
    ++at;
    return out;
  }
  // Steps over an array or object, strings and all; false if it is not closed.
  bool skip_nested() {
    int depth = 0;
    bool in_string = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (in_string) {
        if (c == '\\') ++at;
        if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if ((c == ']' || c == '}') && --depth == 0) {
        ++at;
        return true;
      }
    }
    return false;
  }
  std::optional<JsonValue> value() {
    skip_space();
    JsonValue value;
    if (text.compare(at, 4, "null") == 0) {
      at += 4;
      value.is_null = true;
    } else if (at < text.size() && text[at] == '"') {
      value.text = string();
      if (!value.text) return std::nullopt;
    } else if (at < text.size() && (text[at] == '[' || text[at] == '{')) {
      const std::size_t begin = at;
      if (!skip_nested()) return std::nullopt;
      value.text = text.substr(begin, at - begin);
    } else {
      const char* begin = text.c_str() + at;
      char* end = nullptr;
      value.number = std::strtod(begin, &end);
      if (end == begin) return std::nullopt;
      at += static_cast<std::size_t>(end - begin);
    }
    return value;
  }
};

}  // namespace

std::optional<JsonObject> parse_flat_json(const std::string& text) {
  JsonReader reader{text};
  JsonObject object;
  if (!reader.take('{')) return std::nullopt;
  if (reader.take('}')) return object;
  do {
    const std::optional<std::string> key = reader.string();
    if (!key || !reader.take(':')) return std::nullopt;
    const std::optional<JsonValue> value = reader.value();
    if (!value) return std::nullopt;
    object[*key] = *value;
  } while (reader.take(','));
  if (!reader.take('}')) return std::nullopt;
  reader.skip_space();
  if (reader.at != text.size()) return std::nullopt;
  return object;
}

}  // namespace mpxcheck
