// JSON literals (RFC 8259), written the same by mpxset's set.json and mpxcheck's report.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mpx {

// `text` quoted: the bytes made well-formed UTF-8 first (each maximal ill-formed subpart becomes
// U+FFFD, so a folder name in another encoding still makes valid JSON), then quotes and
// backslashes escaped with a backslash and control characters below U+0020 as \u00xx.
std::string json_string(std::string_view text);

// How many digits a JSON number keeps.
enum class JsonDigits {
  round_trip,        // the shortest decimal that reads back as the same double: set.json's
                     // settings, which the analyser reads back to the last bit
  nine_significant,  // printf's %.9g: a measured figure in mpxcheck's reports
};

// `value` as a JSON number, or null when it is absent or not finite (JSON has no infinity).
std::string json_number(std::optional<double> value, JsonDigits digits);

}  // namespace mpx
