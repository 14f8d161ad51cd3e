#include "set/manifest.h"

#include <charconv>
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

// The length of the well-formed UTF-8 sequence at text[at] (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // U+D800 to U+DFFF, the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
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
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      // A byte that is not UTF-8 (a folder name in another encoding) becomes U+FFFD, the
      // replacement character, so the file stays valid JSON (RFC 8259 requires UTF-8).
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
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
