// The stretches of signal between silences in a recording: a test set played back to back and
// recorded as one file holds one stretch per file, separated by the files' lead-in and lead-out.
// Recorded silence is the chain's and the sound card's noise, not digital zero, so a stretch is
// told from the quiet around it by its level: it ends where the level falls far below its own.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace mpxcheck {

// Blocks [first, last) of a channel's level record.
struct BlockRange {
  std::size_t first = 0;
  std::size_t last = 0;

  std::size_t size() const { return last - first; }
};

// A stretch holds every block within stretch_drop_db of its loudest block, out to the first block
// below that on each side (or to a louder stretch). Stretches whose loudest block lies below
// stretch_quietest_dbfs are quiet, not signal (-80 dBFS: 16-bit dither and sound-card noise are
// below), and so is a stretch that falls off by stretch_drop_db on neither side: the noise
// between two louder stretches, or before or after one.
inline constexpr double stretch_drop_db = 20.0;
inline constexpr double stretch_quietest_dbfs = -80.0;

// The stretches, in order, in a record of block levels (RMS in dB relative to full scale, one
// value per block of equal length). Stretches shorter than `shortest_blocks` (clicks) are left out.
std::vector<BlockRange> find_tone_stretches(std::span<const double> levels_dbfs,
                                            std::size_t shortest_blocks);

}  // namespace mpxcheck
