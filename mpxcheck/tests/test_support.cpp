/*
 * Helpers the mpxcheck tests share: each child program goes through run_program, which runs it in
 * a scratch folder with its file writes capped at child_file_limit_bytes. run_mpxcheck and
 * make_test_file build command lines on top of it. make_test_file also checks that large generated
 * files land only in size-limited folders. The JSON helpers read program output with
 * nlohmann/json.
 */
#include "test_support.h"

#include <gtest/gtest.h>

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
  // Only a tmpfs folder limits how much reaches the disk, so files above
  // unlimited_scratch_file_bytes (4 MiB) elsewhere are flagged; the file is kept and true is still
  // returned.
  if (!folder.size_limited()) {
    EXPECT_LE(std::filesystem::file_size(out), unlimited_scratch_file_bytes)
        << "a test file this large belongs in a size-limited folder";
  }
  return true;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  // The pointer refers into `object`, so it stays valid only while `object` lives unchanged.
  return found == object.end() ? nullptr : &*found;
}

std::optional<JsonObject> parse_flat_json(const std::string& text) {
  // With exceptions off, malformed text yields a discarded value rather than throwing.
  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  JsonObject object;
  for (const auto& [key, item] : parsed.items()) {
    JsonValue& value = object[key];
    if (item.is_null()) {
      value.is_null = true;
    } else if (item.is_number()) {
      value.number = item.get<double>();
    } else if (item.is_string()) {
      value.text = item.get<std::string>();
    } else {
      value.text = item.dump();  // arrays, objects and booleans as compact JSON text
    }
  }
  return object;
}

}  // namespace mpxcheck
