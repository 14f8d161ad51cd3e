// A phasor turning by a fixed step per sample, taken from a table instead of a sine per sample.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace mpxcheck {

// Samples in one block of turns. A block's phasors are the phasor at its first sample times the
// table: exact to rounding wherever they are in the stretch, and one sine and cosine per block.
inline constexpr std::size_t turn_block = 512;

// cos(k·step) and sin(k·step) for k below turn_block.
struct TurnTable {
  std::array<double, turn_block> cos{};
  std::array<double, turn_block> sin{};
};

inline TurnTable make_turn_table(double step) {
  TurnTable table;
  for (std::size_t k = 0; k < turn_block; ++k) {
    const double angle = step * static_cast<double>(k);
    table.cos[k] = std::cos(angle);
    table.sin[k] = std::sin(angle);
  }
  return table;
}

}  // namespace mpxcheck
