#include "set/manifest.h"

#include <cstdio>
#include <ctime>

#include "core/console.h"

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

std::string manifest_json(const std::vector<ManifestEntry>& entries,
                          const std::optional<std::string>& set_name) {
  std::string text = "{";
  if (set_name) {
    text += json_string(manifest_set_key);
    text += ": ";
    text += json_string(*set_name);
    text += ", ";
  }
  text += json_string(manifest_files_key);
  text += ": [\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GeneratorSettings& s = entries[i].settings;
    const bool tone = !is_check_mode(s);
    // In the order of manifest_entry_keys.
    const std::string values[manifest_entry_key_count] = {
        json_string(file_name(s)),
        json_string(std::string(1, s.mode_letter)),
        tone ? json_number(s.amplitude_percent, JsonDigits::round_trip) : "null",
        tone ? json_number(s.tone_frequency, JsonDigits::round_trip) : "null",
        json_string(s.output_directory),
        std::to_string(s.lead_in_seconds),
        std::to_string(s.tone_seconds),
        std::to_string(s.lead_out_seconds),
        json_number(s.subcarrier_phase_correction, JsonDigits::round_trip),
        json_number(s.subcarrier_amplitude_correction, JsonDigits::round_trip),
        json_string(entries[i].sha256_hex),
        json_string(entries[i].written_utc)};
    text += "  {";
    for (std::size_t k = 0; k < manifest_entry_key_count; ++k) {
      if (k > 0) text += ", ";
      text += json_string(manifest_entry_keys[k]);
      text += ": ";
      text += values[k];
    }
    text += i + 1 < entries.size() ? "},\n" : "}\n";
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
      title += format_text(" %s %% %s Hz",
                           json_number(s.amplitude_percent, JsonDigits::round_trip).c_str(),
                           json_number(s.tone_frequency, JsonDigits::round_trip).c_str());
    }
    text += format_text("#EXTINF:%ld,%s\n%s\n", seconds, title.c_str(), file_name(s).c_str());
  }
  return text;
}

}  // namespace mpx
