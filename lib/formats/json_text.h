// A JSON string literal (RFC 8259), written the same by mpxset's set.json and mpxcheck's report.
#pragma once

#include <string>
#include <string_view>

namespace mpx {

// `text` quoted: the bytes made well-formed UTF-8 first (each maximal ill-formed subpart becomes
// U+FFFD, so a folder name in another encoding still makes valid JSON), then quotes and
// backslashes escaped with a backslash and control characters below U+0020 as \u00xx.
std::string json_string(std::string_view text);

}  // namespace mpx
