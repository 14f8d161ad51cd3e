#include "reading/played_settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "check_error.h"
#include "os/utf8_path.h"
#include "reading/json_reader.h"

namespace {

constexpr std::size_t settings_field_count = 6;
constexpr const char* settings_field_names[settings_field_count] = {
    "output directory",
    "lead-in seconds",
    "tone seconds",
    "lead-out seconds",
    "subcarrier phase correction",
    "subcarrier amplitude correction"};

std::string read_whole(const std::filesystem::path& path) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    throw CheckError(utf8_from_path(path) + ": cannot read: it is a folder");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CheckError(utf8_from_path(path) + ": cannot open: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw CheckError(utf8_from_path(path) + ": cannot read: " + std::strerror(errno));
  return text.str();
}

std::optional<double> whole_number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string number_text(double value, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const JsonNode& member(const JsonNode& entry, const char* key, JsonNode::Kind kind,
                       const std::string& where) {
  const JsonNode* found = entry.find(key);
  if (found == nullptr || found->kind != kind) {
    const char* type = kind == JsonNode::Kind::string ? "a string" : "a number";
    throw CheckError(where + ": \"" + key + "\" missing or not " + type);
  }
  return *found;
}

PlayedSettings from_entry(const JsonNode& entry, const std::string& where) {
  PlayedSettings played;
  played.leading_fields = {
      member(entry, "output_directory", JsonNode::Kind::string, where).text,
      number_text(member(entry, "lead_in_seconds", JsonNode::Kind::number, where).number, "%.0f"),
      number_text(member(entry, "tone_seconds", JsonNode::Kind::number, where).number, "%.0f"),
      number_text(member(entry, "lead_out_seconds", JsonNode::Kind::number, where).number, "%.0f")};
  played.trim.phase_correction_rad =
      member(entry, "subcarrier_phase_correction", JsonNode::Kind::number, where).number;
  played.trim.amplitude_correction =
      member(entry, "subcarrier_amplitude_correction", JsonNode::Kind::number, where).number;
  return played;
}

bool same_trim(const SubcarrierTrim& a, const SubcarrierTrim& b) {
  return a.phase_correction_rad == b.phase_correction_rad &&
         a.amplitude_correction == b.amplitude_correction;
}

}  // namespace

PlayedSettings read_settings_file(const std::filesystem::path& path) {
  std::istringstream words(read_whole(path));
  std::vector<std::string> fields;
  for (std::string word; fields.size() < settings_field_count && words >> word;) {
    fields.push_back(word);
  }
  if (fields.size() < settings_field_count) {
    throw CheckError(utf8_from_path(path) + ": field " + std::to_string(fields.size() + 1) + " (" +
                     settings_field_names[fields.size()] + ") is missing");
  }
  PlayedSettings played;
  played.source = utf8_from_path(path);
  played.leading_fields.assign(fields.begin(), fields.begin() + 4);
  double* trims[] = {&played.trim.phase_correction_rad, &played.trim.amplitude_correction};
  for (std::size_t i = 4; i < settings_field_count; ++i) {
    const std::optional<double> value = whole_number(fields[i]);
    if (!value) {
      throw CheckError(utf8_from_path(path) + ": field " + std::to_string(i + 1) + " (" +
                       settings_field_names[i] + ") '" + fields[i] + "' is not a finite number");
    }
    *trims[i - 4] = *value;
  }
  return played;
}

PlayedSettings read_manifest(const std::filesystem::path& path, const std::string& recording_name) {
  const std::string where = utf8_from_path(path);
  JsonNode root;
  try {
    root = parse_json(read_whole(path));
  } catch (const CheckError& error) {
    const std::string reason = error.what();
    throw CheckError(reason.rfind(where, 0) == 0 ? reason : where + ": " + reason);
  }
  const JsonNode* files = root.find("files");
  if (files == nullptr || files->kind != JsonNode::Kind::array || files->items.empty()) {
    throw CheckError(where + ": no \"files\" list");
  }
  for (const JsonNode& entry : files->items) {
    const JsonNode* name = entry.find("file");
    if (name != nullptr && name->kind == JsonNode::Kind::string && name->text == recording_name) {
      PlayedSettings played = from_entry(entry, where);
      played.source = where;
      return played;
    }
  }
  PlayedSettings played = from_entry(files->items.front(), where);
  for (const JsonNode& entry : files->items) {
    if (!same_trim(from_entry(entry, where).trim, played.trim)) {
      throw CheckError(where + ": its files were made with different corrections and none is " +
                       "named '" + recording_name + "'; give the Settings with --settings");
    }
  }
  played.source = where;
  return played;
}

std::string settings_line(const PlayedSettings& played, const SubcarrierTrim& trim) {
  std::string line;
  for (const std::string& field : played.leading_fields) line += field + " ";
  // Six decimals: 1e-6 rad and 1e-6 of gain leave crosstalk near -120 dB.
  const auto rounded = [](double value) { return std::abs(value) < 5e-7 ? 0.0 : value; };
  return line + number_text(rounded(trim.phase_correction_rad), "%.6f") + " " +
         number_text(trim.amplitude_correction, "%.6f");
}
