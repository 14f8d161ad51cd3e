#include "reading/level_scan.h"

#include "check_error.h"

namespace {

// 64 Ki frames: 1 MiB of doubles for a two-channel file, large enough that libsndfile's per-call
// cost vanishes, small enough to stay in the processor's cache.
constexpr std::size_t frames_per_read = 65536;

}  // namespace

std::vector<ChannelLevels> scan_levels(SoundFile& file) {
  const SoundFormat& format = file.format();
  const std::size_t channels = format.channel_count;
  std::vector<LevelTracker> trackers(channels, LevelTracker(format.sample_rate_hz));
  std::vector<double> interleaved(frames_per_read * channels);
  std::size_t frames = 0;
  for (;;) {
    const std::size_t got = file.read(interleaved);
    if (got == 0) break;
    const std::span<const double> read = std::span<const double>(interleaved).first(got * channels);
    for (std::size_t c = 0; c < channels; ++c) trackers[c].add(read.subspan(c), channels);
    frames += got;
  }
  if (frames < format.frames) {
    throw CheckError("truncated: " + std::to_string(frames) + " of " +
                     std::to_string(format.frames) + " frames could be read");
  }
  std::vector<ChannelLevels> levels;
  for (LevelTracker& tracker : trackers) levels.push_back(tracker.finish());
  return levels;
}
