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

namespace mpxcheck {

namespace {

constexpr std::size_t settings_field_count = 6;
constexpr const char* settings_field_names[settings_field_count] = {
    "output directory",
    "lead-in seconds",
    "tone seconds",
    "lead-out seconds",
    "subcarrier phase correction",
    "subcarrier amplitude correction"};

const char* kind_of_file(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// The whole of a small regular file. Anything else is refused before it is opened: a FIFO would
// wait for a writer, a device such as /dev/zero never ends. A file above `limit_bytes` is not one
// a Settings file or manifest can be and is not read.
std::string read_whole(const std::filesystem::path& path, std::size_t limit_bytes) {
  const std::string where = utf8_from_path(path);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw CheckError(where + ": cannot read: it is " + kind_of_file(status.type()));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CheckError(where + ": cannot open: " + std::strerror(errno));
  std::string text(limit_bytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw CheckError(where + ": cannot read: " + std::strerror(errno));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > limit_bytes) {
    throw CheckError(where + ": larger than " + std::to_string(limit_bytes / 1024) +
                     " KiB; not a file mpxcheck reads the played Settings from");
  }
  return text;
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

// A Settings file's seconds are whole numbers from 0 up that fit a 32-bit signed integer.
constexpr double most_seconds = 2147483647;

std::string seconds_field(const JsonNode& entry, const char* key, const std::string& where) {
  const double seconds = member(entry, key, JsonNode::Kind::number, where).number;
  if (seconds < 0 || seconds > most_seconds || seconds != std::trunc(seconds)) {
    throw CheckError(where + ": \"" + key + "\" is not a whole number of seconds from 0 to " +
                     number_text(most_seconds, "%.0f"));
  }
  return number_text(seconds, "%.0f");
}

PlayedSettings from_entry(const JsonNode& entry, const std::string& where) {
  PlayedSettings played;
  played.leading_fields = {member(entry, "output_directory", JsonNode::Kind::string, where).text,
                           seconds_field(entry, "lead_in_seconds", where),
                           seconds_field(entry, "tone_seconds", where),
                           seconds_field(entry, "lead_out_seconds", where)};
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
  return settings_from_text(read_whole(path, settings_limit_bytes), utf8_from_path(path));
}

PlayedSettings settings_from_text(const std::string& text, const std::string& where) {
  std::istringstream words(text);
  std::vector<std::string> fields;
  for (std::string word; fields.size() < settings_field_count && words >> word;) {
    fields.push_back(word);
  }
  if (fields.size() < settings_field_count) {
    throw CheckError(where + ": field " + std::to_string(fields.size() + 1) + " (" +
                     settings_field_names[fields.size()] + ") is missing");
  }
  PlayedSettings played;
  played.source = where;
  played.leading_fields.assign(fields.begin(), fields.begin() + 4);
  double* trims[] = {&played.trim.phase_correction_rad, &played.trim.amplitude_correction};
  for (std::size_t i = 4; i < settings_field_count; ++i) {
    const std::optional<double> value = whole_number(fields[i]);
    if (!value) {
      throw CheckError(where + ": field " + std::to_string(i + 1) + " (" + settings_field_names[i] +
                       ") '" + fields[i] + "' is not a finite number");
    }
    *trims[i - 4] = *value;
  }
  return played;
}

PlayedSettings read_manifest(const std::filesystem::path& path, const std::string& recording_name) {
  return manifest_from_text(read_whole(path, manifest_limit_bytes), utf8_from_path(path),
                            recording_name);
}

PlayedSettings manifest_from_text(const std::string& text, const std::string& where,
                                  const std::string& recording_name) {
  JsonNode root;
  try {
    root = parse_json(text);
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
  played.warning = where + ": does not list '" + recording_name +
                   "'; the corrections all its files were made with are taken as the played ones";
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

}  // namespace mpxcheck
