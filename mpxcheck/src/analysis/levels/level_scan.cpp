#include "analysis/levels/level_scan.h"

#include <array>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "check_error.h"

namespace mpxcheck {

namespace {

// 64 Ki frames: 1 MiB of doubles for a two-channel file, large enough that libsndfile's per-call
// cost vanishes, small enough to stay in the processor's cache.
constexpr std::size_t frames_per_read = 65536;
// Reads of the bytes ahead of the pass, in blocks of this many of its reads: fewer hand-overs
// between the threads.
constexpr std::size_t reads_per_block = 2;

// A 16-bit code: how near ±1.0 a float sample must lie to be at the rails.
constexpr double float_rail_tolerance = 1.0 / 32768.0;

}  // namespace

LevelThresholds level_thresholds(const SoundFormat& format, double overdeviation_magnitude) {
  LevelThresholds thresholds;
  thresholds.overdeviation_magnitude = overdeviation_magnitude;
  if (format.integer_bits > 0) {
    const double code = std::ldexp(1.0, 1 - format.integer_bits);
    thresholds.rail_low = 1.0 - 2.0 * code;
    thresholds.rail_high = 1.0;
  } else {
    thresholds.rail_low = 1.0 - float_rail_tolerance;
    thresholds.rail_high = 1.0 + float_rail_tolerance;
  }
  return thresholds;
}

namespace {

// Reads a file's bytes on a thread of its own, a block ahead of their conversion and the level
// pass: the system's copy of the file (a third of the pass's time) then runs beside the pass. A
// class: it guards the two blocks the threads hand to each other.
class ByteReadAhead {
 public:
  // Blocks of `frames_per_block` frames. Throws std::system_error when no thread can be started.
  ByteReadAhead(SoundFile& file, std::size_t frames_per_block)
      : file_(file), frames_per_block_(frames_per_block), reader_([this] { read_blocks(); }) {}

  ~ByteReadAhead() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      stopped_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }

  ByteReadAhead(const ByteReadAhead&) = delete;
  ByteReadAhead& operator=(const ByteReadAhead&) = delete;

  // The next block's bytes, empty at the end of the file; they stay valid until the next call,
  // which hands the block back to the reader. Rethrows the reader's error once the blocks read
  // before it are taken.
  const std::vector<unsigned char>& next() {
    std::unique_lock<std::mutex> guard(lock_);
    if (holding_) {
      holding_ = false;
      --filled_;
      ++taken_;
      changed_.notify_all();
    }
    changed_.wait(guard, [this] { return filled_ > 0 || failure_; });
    if (filled_ == 0) std::rethrow_exception(failure_);
    holding_ = true;
    return blocks_[taken_ % blocks_.size()];
  }

 private:
  void read_blocks() {
    for (std::size_t made = 0;; ++made) {
      {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return stopped_ || filled_ < blocks_.size(); });
        if (stopped_) return;
      }
      // The block at `made` is the reader's alone until it is counted as filled.
      std::vector<unsigned char>& block = blocks_[made % blocks_.size()];
      try {
        file_.read_bytes(block, frames_per_block_);
      } catch (...) {
        const std::lock_guard<std::mutex> guard(lock_);
        failure_ = std::current_exception();
        changed_.notify_all();
        return;
      }
      {
        const std::lock_guard<std::mutex> guard(lock_);
        ++filled_;
      }
      changed_.notify_all();
      if (block.empty()) return;
    }
  }

  SoundFile& file_;
  std::size_t frames_per_block_;
  std::array<std::vector<unsigned char>, 2> blocks_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;  // blocks read and not yet handed back
  std::size_t taken_ = 0;   // blocks handed back
  bool holding_ = false;    // the pass holds blocks_[taken_ % 2]
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::thread reader_;  // last: started once everything it uses is made
};

// The frames each tracker call sees: the runs summed in lanes are cut wherever a call ends, so
// the sums depend on it to the last bit. Every path below uses this.
void track(std::span<const double> interleaved, std::size_t channels,
           std::vector<LevelTracker>& trackers) {
  for (std::size_t c = 0; c < channels; ++c) trackers[c].add(interleaved.subspan(c), channels);
}

}  // namespace

std::vector<ChannelLevels> scan_levels(SoundFile& file, double overdeviation_magnitude) {
  const SoundFormat& format = file.format();
  const std::size_t channels = format.channel_count;
  std::vector<LevelTracker> trackers(
      channels,
      LevelTracker(format.sample_rate_hz, level_thresholds(format, overdeviation_magnitude)));
  std::vector<double> interleaved(frames_per_read * channels);
  std::size_t frames = 0;
  std::optional<ByteReadAhead> ahead;
  try {
    ahead.emplace(file, frames_per_read * reads_per_block);
  } catch (const std::system_error&) {
    // No second thread: the file is read in turn with the pass.
  }
  if (ahead) {
    const std::size_t frame_bytes = file.frame_bytes();
    for (;;) {
      const std::vector<unsigned char>& block = ahead->next();
      if (block.empty()) break;
      const std::span<const unsigned char> bytes = block;
      for (std::size_t at = 0; at < bytes.size(); at += frames_per_read * frame_bytes) {
        const std::span<const unsigned char> piece =
            bytes.subspan(at, std::min(frames_per_read * frame_bytes, bytes.size() - at));
        const std::size_t got = piece.size() / frame_bytes;
        const std::span<double> samples = std::span(interleaved).first(got * channels);
        file.bytes_to_samples(piece, samples);
        track(samples, channels, trackers);
        frames += got;
      }
    }
  } else {
    for (;;) {
      const std::size_t got = file.read(interleaved);
      if (got == 0) break;
      track(std::span<const double>(interleaved).first(got * channels), channels, trackers);
      frames += got;
    }
  }
  if (frames < format.frames) {
    throw CheckError("truncated: " + std::to_string(frames) + " of " +
                     std::to_string(format.frames) + " frames could be read");
  }
  std::vector<ChannelLevels> levels;
  for (LevelTracker& tracker : trackers) levels.push_back(tracker.finish());
  return levels;
}

}  // namespace mpxcheck
