#include "set/manifest.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "run/console.h"

namespace mpx {
namespace {

const char* mode_name(char letter) {
  switch (letter) {
    case 'M':
      return "Mono";
    case 'L':
      return "Left";
    case 'R':
      return "Right";
    case 'A':
      return "Antiphase";
    default:
      return "calibration";
  }
}

std::string file_name(const GeneratorSettings& settings) {
  return is_check_mode(settings) ? settings.leaf_name : settings.leaf_name + ".wav";
}

}  // namespace

std::string utc_now_text() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  if (const std::tm* utc = std::gmtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string manifest_json(const std::vector<ManifestEntry>& entries) {
  std::string text = "{\"files\": [\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GeneratorSettings& s = entries[i].settings;
    const bool tone = !is_check_mode(s);
    const std::string level = tone ? json_number(s.amplitude_percent) : "null";
    const std::string frequency = tone ? json_number(s.tone_frequency) : "null";
    text += format(
        "  {\"file\": %s, \"mode\": \"%c\", \"level_percent\": %s, \"frequency_hz\": %s, "
        "\"output_directory\": %s, \"lead_in_seconds\": %ld, \"tone_seconds\": %ld, "
        "\"lead_out_seconds\": %ld, \"subcarrier_phase_correction\": %s, "
        "\"subcarrier_amplitude_correction\": %s, \"sha256\": \"%s\", \"written_utc\": %s}%s\n",
        json_string(file_name(s)).c_str(), s.mode_letter, level.c_str(), frequency.c_str(),
        json_string(s.output_directory).c_str(), static_cast<long>(s.lead_in_seconds),
        static_cast<long>(s.tone_seconds), static_cast<long>(s.lead_out_seconds),
        json_number(s.subcarrier_phase_correction).c_str(),
        json_number(s.subcarrier_amplitude_correction).c_str(), entries[i].sha256_hex.c_str(),
        json_string(entries[i].written_utc).c_str(), i + 1 < entries.size() ? "," : "");
  }
  text += "]}\n";
  return text;
}

std::string playlist_m3u(const std::vector<ManifestEntry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const auto& entry : entries) {
    const GeneratorSettings& s = entry.settings;
    const long seconds = static_cast<long>(s.lead_in_seconds) + s.tone_seconds + s.lead_out_seconds;
    std::string title = mode_name(s.mode_letter);
    if (!is_check_mode(s)) {
      title += format(" %s %% %s Hz", json_number(s.amplitude_percent).c_str(),
                      json_number(s.tone_frequency).c_str());
    }
    text += format("#EXTINF:%ld,%s\n%s\n", seconds, title.c_str(), file_name(s).c_str());
  }
  return text;
}

}  // namespace mpx
