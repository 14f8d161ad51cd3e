#include "analysis/stretches/tone_stretches.h"

#include <algorithm>
#include <numeric>

namespace mpxcheck {

std::vector<BlockRange> find_tone_stretches(std::span<const double> levels_dbfs,
                                            std::size_t shortest_blocks) {
  // Grow a stretch around each loudest block not yet taken, loudest first: a quiet tone between
  // loud ones keeps its own stretch, and the quiet around a stretch never joins it.
  std::vector<std::size_t> order(levels_dbfs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return levels_dbfs[a] > levels_dbfs[b]; });
  std::vector<bool> taken(levels_dbfs.size(), false);
  std::vector<BlockRange> stretches;
  for (const std::size_t peak : order) {
    if (levels_dbfs[peak] < stretch_quietest_dbfs) break;
    if (taken[peak]) continue;
    const double lowest = levels_dbfs[peak] - stretch_drop_db;
    BlockRange range{peak, peak + 1};
    while (range.first > 0 && !taken[range.first - 1] && levels_dbfs[range.first - 1] >= lowest) {
      --range.first;
    }
    while (range.last < levels_dbfs.size() && !taken[range.last] &&
           levels_dbfs[range.last] >= lowest) {
      ++range.last;
    }
    std::fill(taken.begin() + static_cast<std::ptrdiff_t>(range.first),
              taken.begin() + static_cast<std::ptrdiff_t>(range.last), true);
    // Quiet that lies between louder stretches, reaching none of them by a drop, is a gap.
    const bool drop_before = range.first > 0 && levels_dbfs[range.first - 1] < lowest;
    const bool drop_after = range.last < levels_dbfs.size() && levels_dbfs[range.last] < lowest;
    const bool alone = range.first == 0 && range.last == levels_dbfs.size();
    if (range.size() >= shortest_blocks && (drop_before || drop_after || alone)) {
      stretches.push_back(range);
    }
  }
  std::sort(stretches.begin(), stretches.end(),
            [](const BlockRange& a, const BlockRange& b) { return a.first < b.first; });
  return stretches;
}

}  // namespace mpxcheck
