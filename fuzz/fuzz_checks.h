// What every fuzz target here needs: a failed invariant ends the run at once (libFuzzer keeps the
// input that did it), and the input split into pieces at NUL bytes.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

inline bool starts_with(std::string_view text, std::string_view part) {
  return text.substr(0, part.size()) == part;
}

// The pieces of `input` between NUL bytes.
inline std::vector<std::string> split_at_nul(std::string_view input) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = input.find('\0', start)) != std::string_view::npos; start = at + 1) {
    pieces.emplace_back(input.substr(start, at - start));
  }
  pieces.emplace_back(input.substr(start));
  return pieces;
}

// True when `text` is well-formed UTF-8 (RFC 3629), checked independently of the readers.
inline bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    unsigned code = 0;
    std::size_t length = 0;
    if (b(0) < 0x80) {
      code = b(0);
      length = 1;
    } else if ((b(0) & 0xE0) == 0xC0) {
      code = b(0) & 0x1F;
      length = 2;
    } else if ((b(0) & 0xF0) == 0xE0) {
      code = b(0) & 0x0F;
      length = 3;
    } else if ((b(0) & 0xF8) == 0xF0) {
      code = b(0) & 0x07;
      length = 4;
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((b(k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (b(k) & 0x3F);
    }
    const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace fuzz
