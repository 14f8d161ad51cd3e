// Watches a multiplex signal as it streams in: a line's figures every second, the ITU-R BS.412
// minute kept running, and at the end the figures a file's report gives, in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/levels/mpx_power.h"
#include "analysis/levels/second_levels.h"

namespace mpxcheck {

// Of several channels, the composite is the one carrying the pilot; it is looked for in each
// second up to this long, the seconds' lines held back until it is found.
inline constexpr double live_channel_search_s = 5.0;
// The summary's pilot and tone are measured over the loudest stretch of up to
// longest_measurement_s whose seconds all hold the pilot and lie within this of each other's
// level (a steady tone; programme material changes level from second to second).
inline constexpr double live_steady_level_db = 1.0;

struct LiveSettings {
  double sample_rate_hz = 0;
  std::size_t channel_count = 1;
  std::optional<int> channel;  // 1-based; empty: the one carrying the pilot
  double full_deviation_khz = default_full_deviation_khz;
  LevelThresholds thresholds;  // level_thresholds() of the stream's format
  std::optional<double> power_limit_dbr;
};

// One second of the stream, as its line gives it. The power, its highest value and the
// overdeviation are those of the stream up to the end of this second.
struct LiveSecond {
  double end_s = 0;     // stream time at the end of the second
  double length_s = 1;  // less for the last second of a stream
  std::optional<double> pilot_frequency_hz;
  std::optional<double> pilot_level;  // of full scale
  double peak_deviation_khz = 0;      // in this second
  // The last 60 s, or the whole stream while it is shorter (window_s then gives its length).
  double mpx_power_dbr = 0;
  double mpx_power_window_s = 0;
  // The loudest 60-s window so far, or, before the stream reaches 60 s, the whole stream's power.
  double mpx_power_max_dbr = 0;
  double mpx_power_max_start_s = 0;
  double overdeviation_percent_of_time = 0;
  std::uint64_t overdeviation_samples = 0;
  double overdeviation_longest_ms = 0;  // the longest run of overdeviated samples
  // This second's 60-s power, as printed, above the limit; never before the first full 60 s
  // (ITU-R BS.412 integrates over 60 s).
  bool above_power_limit = false;
};

// The figures of the whole stream seen, as a file's analysis gives them.
struct LiveSummary {
  std::size_t channel = 0;  // 0-based
  std::size_t frames = 0;
  MultiplexMeasurement multiplex;
  MpxPower power;  // series_dbr and the per-second peaks left empty: the lines carry them
  std::size_t seconds_above_power_limit = 0;
  // Seconds whose line has no pilot; a last part of a second shorter than shortest_signal_s is
  // not counted.
  std::size_t seconds_without_pilot = 0;
};

// A class: it carries the second being measured, the last minute's energies and the stretch held
// for the summary from one block of samples to the next.
class LiveMonitor {
 public:
  explicit LiveMonitor(const LiveSettings& settings);

  // Takes the next whole frames (interleaved) and returns the lines of the seconds they complete
  // (more than one when the composite channel has just been found). Throws CheckError when no
  // channel carried a pilot within live_channel_search_s.
  std::vector<LiveSecond> add(std::span<const double> interleaved);

  // Frames until the second being measured is complete.
  std::size_t frames_to_second_end() const { return meters_.front().room(); }
  std::size_t frames() const { return frames_; }

  // Ends the stream: the line of its last, partial second (if any), then the summary. Throws
  // CheckError when the stream held too little to measure, or no channel carried a pilot.
  std::vector<LiveSecond> finish();
  LiveSummary summary() const;

 private:
  void end_second();
  void choose_channel(bool at_end);
  LiveSecond advance(const SecondLevels& second);
  void hold_stretch(const SecondLevels& second);
  void keep_recent(std::span<const double> samples);

  LiveSettings settings_;
  std::vector<SecondMeter> meters_;  // one per channel while searching, then the composite's
  std::optional<std::size_t> channel_;
  std::vector<std::vector<SecondLevels>> searched_;  // per channel, while searching
  std::vector<std::vector<double>> last_searched_;   // the last second searched, per channel
  std::vector<LiveSecond> ready_;
  std::size_t frames_ = 0;
  std::size_t frames_measured_ = 0;  // of the composite's seconds handed to advance()
  // The BS.412 minute: the energies of the last (up to) 60 whole seconds and their sum so far.
  std::deque<double> minute_;
  double energy_so_far_ = 0;
  std::size_t whole_seconds_ = 0;
  std::optional<double> max_window_dbr_;
  double max_window_start_s_ = 0;
  double peak_ = 0;
  std::uint64_t overdeviated_ = 0;
  std::size_t overdeviation_longest_ = 0;  // in samples
  std::uint64_t clipped_ = 0;
  std::size_t seconds_above_limit_ = 0;
  std::size_t seconds_without_pilot_ = 0;
  double last_power_dbr_ = 0;
  // The last longest_measurement_s of the composite (a ring), their seconds' levels, and the
  // stretch held for the summary.
  std::vector<double> recent_;
  std::size_t recent_next_ = 0;
  std::size_t recent_filled_ = 0;
  std::deque<SecondLevels> recent_seconds_;
  std::vector<double> held_;
  std::size_t held_start_ = 0;
  double held_mean_square_ = 0;
};

}  // namespace mpxcheck
