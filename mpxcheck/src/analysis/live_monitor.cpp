/*
 * Measures a multiplex stream block by block. add() cuts interleaved frames into per-second runs
 * for SecondMeter objects. Each finished second goes through advance(), which keeps the running
 * totals, the sliding minute of energies and the loudest window, and yields one LiveSecond line.
 * While the composite channel is unknown, every channel is metered and its seconds are held back
 * until choose_channel() finds a pilot; they are then replayed through advance() in order. A ring
 * of recent composite samples feeds hold_stretch(), which keeps the loudest steady pilot stretch
 * for summary(), and finish() closes the last partial second.
 */
#include "analysis/live_monitor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "analysis/dsp/pilot_search.h"
#include "check_error.h"

namespace mpxcheck {

namespace {

// The verdict's rounding: a power is above the limit when it is as printed, to two decimals.
bool above_limit(double dbr, std::optional<double> limit_dbr) {
  // Example: 3.004 dBr prints as 3.00 and is not above a 3.0 limit, while 3.006 prints as 3.01 and
  // is. With no limit set, no power is ever above it.
  return limit_dbr && std::round(dbr * 100.0) / 100.0 > *limit_dbr;
}

}  // namespace

LiveMonitor::LiveMonitor(const LiveSettings& settings) : settings_(settings) {
  const std::size_t count = settings.channel_count;
  if (settings.channel) {
    // A channel of 0 or below converts to a huge unsigned index, so the same check that refuses
    // one past the last channel refuses it too.
    const auto index = static_cast<std::size_t>(*settings.channel - 1);
    if (index >= count) {
      throw CheckError("channel " + std::to_string(*settings.channel) +
                       " asked for, but the stream has " + std::to_string(count) + " channel" +
                       (count == 1 ? "" : "s"));
    }
    channel_ = index;
  } else if (count == 1) {
    channel_ = 0;  // a single channel is the composite, pilot or not
  }
  // When the channel is known, only its meter is needed; otherwise each channel gets one, so the
  // pilot is searched in all of them at once.
  const std::size_t meters = channel_ ? 1 : count;
  meters_.assign(meters, SecondMeter(settings.sample_rate_hz, settings.thresholds));
  if (!channel_) searched_.resize(count);
  // The ring holds longest_measurement_s of composite samples, which is the most hold_stretch()
  // can copy out.
  recent_.assign(static_cast<std::size_t>(longest_measurement_s * settings.sample_rate_hz), 0.0);
}

std::vector<LiveSecond> LiveMonitor::add(std::span<const double> interleaved) {
  const std::size_t stride = settings_.channel_count;
  // A trailing partial frame is dropped, because frames counts whole frames only.
  std::size_t frames = interleaved.size() / stride;
  std::size_t offset = 0;
  while (frames > 0) {
    // Every meter is fed the same runs, so the first meter's room stands for all of them. Example
    // at 48 kHz: with 20000 frames left in the second and a block of 30000, a run of 20000 closes
    // the second and a run of 10000 starts the next.
    const std::size_t run = std::min(frames, meters_.front().room());
    for (std::size_t m = 0; m < meters_.size(); ++m) {
      const std::size_t channel = channel_ ? *channel_ : m;
      // Each meter reads its channel from the channel's slot in the run's first frame, stepping by
      // the frame width.
      meters_[m].add(interleaved.subspan(offset * stride + channel), stride, run);
    }
    offset += run;
    frames -= run;
    frames_ += run;
    // A run never passes the room left, so no run spans two seconds.
    if (meters_.front().room() == 0) end_second();
  }
  std::vector<LiveSecond> lines;
  // The swap hands the queued lines to the caller and leaves ready_ empty for the next call.
  lines.swap(ready_);
  return lines;
}

std::vector<LiveSecond> LiveMonitor::finish() {
  if (frames_ == 0) throw CheckError("the stream holds no samples");
  // A partial last second is closed like a whole one, and its line's length_s is under 1.
  if (meters_.front().held() > 0) end_second();
  // If the search is still going at the end, the choice is made over the seconds seen; it throws
  // when none held a pilot, however short the stream.
  if (!channel_) choose_channel(true);
  const auto shortest = static_cast<std::size_t>(shortest_signal_s * settings_.sample_rate_hz);
  // frames_measured_ counts only the composite's seconds passed to advance(), unlike frames_.
  if (frames_measured_ < shortest) {
    throw CheckError("the stream ended after " + std::to_string(frames_measured_) +
                     " frames, too short to measure (less than 0.1 s)");
  }
  std::vector<LiveSecond> lines;
  lines.swap(ready_);
  return lines;
}

void LiveMonitor::keep_recent(std::span<const double> samples) {
  for (const double sample : samples) {
    recent_[recent_next_] = sample;
    // Once the ring is full, recent_next_ points at its oldest sample; summary() and
    // hold_stretch() rely on this to read the ring in order.
    recent_next_ = (recent_next_ + 1) % recent_.size();
  }
  // Capped at the ring's size, so a stream shorter than the ring is read without the zeros the
  // ring starts with.
  recent_filled_ = std::min(recent_.size(), recent_filled_ + samples.size());
}

void LiveMonitor::end_second() {
  if (!channel_) {
    last_searched_.resize(meters_.size());
    for (std::size_t c = 0; c < meters_.size(); ++c) {
      // The samples are copied before finish_second(), so the chosen channel's last second can
      // seed the ring.
      last_searched_[c].assign(meters_[c].samples().begin(), meters_[c].samples().end());
      searched_[c].push_back(meters_[c].finish_second(true));
    }
    choose_channel(false);
    return;
  }
  // The second's samples enter the ring before hold_stretch() runs, because it copies its stretch
  // from the ring's newest samples.
  keep_recent(meters_.front().samples());
  const SecondLevels second = meters_.front().finish_second(true);
  ready_.push_back(advance(second));
  hold_stretch(second);
}

// The channel with the strongest pilot in the first second that has one. The seconds searched
// are measured once it is known; the summary's stretch starts after them.
void LiveMonitor::choose_channel(bool at_end) {
  const std::size_t seconds = searched_.front().size();
  std::optional<std::size_t> chosen;
  // Seconds are tried in order: the first one in which strongest_pilot() picks a channel decides,
  // even if a later second has a stronger pilot.
  for (std::size_t s = 0; s < seconds && !chosen; ++s) {
    std::vector<std::optional<double>> pilots;
    for (const std::vector<SecondLevels>& channel : searched_) {
      const std::optional<PilotReading>& pilot = channel[s].pilot;
      pilots.push_back(pilot ? std::optional(pilot->level) : std::nullopt);
    }
    chosen = strongest_pilot(pilots);
  }
  if (!chosen) {
    const double searched_s = static_cast<double>(frames_) / settings_.sample_rate_hz;
    // Before the end, and with less than live_channel_search_s of stream, the search goes on;
    // otherwise no pilot is an error, with the time reported rounded up.
    if (!at_end && searched_s < live_channel_search_s) return;
    throw CheckError(
        "no 19 kHz pilot found in any channel in the stream's first " +
        std::to_string(static_cast<int>(std::ceil(searched_s))) +
        " s (not a multiplex signal?); give --channel N to measure the power and deviation of "
        "channel N without one");
  }
  channel_ = *chosen;
  // The meter is copied out before assign() replaces the elements, and the chosen one carries on
  // with the seconds that follow.
  SecondMeter composite = meters_[*chosen];
  meters_.assign(1, composite);
  // The held-back seconds are replayed in order, so add() returns them all at once, and the minute
  // and totals match a stream measured from its start.
  for (const SecondLevels& second : searched_[*chosen]) ready_.push_back(advance(second));
  // Only the last second searched is still at hand for the summary's stretch.
  keep_recent(last_searched_[*chosen]);
  // Only this second is in recent_seconds_ here, so the first stretch held is at most one second
  // long.
  hold_stretch(searched_[*chosen].back());
  searched_.clear();
  last_searched_.clear();
}

LiveSecond LiveMonitor::advance(const SecondLevels& second) {
  const double rate = settings_.sample_rate_hz;
  const double deviation = settings_.full_deviation_khz;
  frames_measured_ += second.samples;
  energy_so_far_ += second.energy;
  peak_ = std::max(peak_, second.peak);
  overdeviated_ += second.samples_overdeviated;
  overdeviation_longest_ = std::max(overdeviation_longest_, second.overdeviation_longest);
  clipped_ += second.samples_clipped;
  const auto window_seconds = static_cast<std::size_t>(mpx_power_window_s);
  // Only whole seconds enter the minute; a partial last second counts in the totals but not in the
  // window.
  const bool whole = second.samples == static_cast<std::size_t>(rate);
  if (whole) {
    ++whole_seconds_;
    minute_.push_back(second.energy);
    if (minute_.size() > window_seconds) minute_.pop_front();
  }
  LiveSecond line;
  // Example with the 60-s window: the 60th whole second gives the first window power, starting at
  // 0, and the 61st gives a start of 1 s. A partial last second after that keeps the previous
  // power.
  if (whole_seconds_ >= window_seconds) {
    // Summed in the order a file's analysis sums its windows, so the figures agree to the bit.
    if (whole) {
      double total = 0;
      for (const double energy : minute_) total += energy;
      last_power_dbr_ = mpx_power_dbr(total / (mpx_power_window_s * rate), deviation);
      // The first full window replaces the shorter ones' power: from here on the highest is a
      // 60-s power, as in a file's analysis.
      const bool first_window = whole_seconds_ == window_seconds;
      if (first_window || !max_window_dbr_ || last_power_dbr_ > *max_window_dbr_) {
        max_window_dbr_ = last_power_dbr_;
        max_window_start_s_ = static_cast<double>(whole_seconds_ - window_seconds);
      }
    }
    line.mpx_power_window_s = mpx_power_window_s;
  } else {
    // Before a full window, the power is the mean square of the whole stream so far, and it is
    // also the highest.
    last_power_dbr_ =
        mpx_power_dbr(energy_so_far_ / static_cast<double>(frames_measured_), deviation);
    max_window_dbr_ = last_power_dbr_;
    max_window_start_s_ = 0;
    line.mpx_power_window_s = static_cast<double>(frames_measured_) / rate;
  }
  line.end_s = static_cast<double>(frames_measured_) / rate;
  line.length_s = static_cast<double>(second.samples) / rate;
  if (second.pilot) {
    line.pilot_frequency_hz = second.pilot->frequency_hz;
    line.pilot_level = second.pilot->level;
  } else if (line.length_s >= shortest_signal_s) {
    ++seconds_without_pilot_;
  }
  // peak is a fraction of full scale, and full scale is full_deviation_khz; for example, 0.5 at 75
  // kHz reads 37.5 kHz.
  line.peak_deviation_khz = second.peak * deviation;
  line.mpx_power_dbr = last_power_dbr_;
  line.mpx_power_max_dbr = *max_window_dbr_;
  line.mpx_power_max_start_s = max_window_start_s_;
  line.overdeviation_percent_of_time =
      100.0 * static_cast<double>(overdeviated_) / static_cast<double>(frames_measured_);
  line.overdeviation_samples = overdeviated_;
  line.overdeviation_longest_ms = 1000.0 * static_cast<double>(overdeviation_longest_) / rate;
  // The limit holds for 60-s windows: a shorter stretch of the stream is not held to it.
  line.above_power_limit =
      whole_seconds_ >= window_seconds && above_limit(last_power_dbr_, settings_.power_limit_dbr);
  if (line.above_power_limit) ++seconds_above_limit_;
  return line;
}

// Keeps the loudest steady stretch (see live_steady_level_db) ending with this second, when it
// is louder than the one held (by 0.1 dB), or as loud and longer.
void LiveMonitor::hold_stretch(const SecondLevels& second) {
  const auto rate = static_cast<std::size_t>(settings_.sample_rate_hz);
  // The most whole seconds the ring holds. No stretch is longer, so a stretch's samples always fit
  // in the ring.
  const std::size_t longest = recent_.size() / rate;
  if (second.samples != rate) {
    // A short second breaks the run, because a stretch must be consecutive whole seconds.
    recent_seconds_.clear();
    return;
  }
  recent_seconds_.push_back(second);
  if (recent_seconds_.size() > longest) recent_seconds_.pop_front();
  // A stretch must end in a pilot second, so a second without a pilot leaves the held stretch as
  // it is.
  if (!second.pilot) return;
  // 1 dB as a power ratio, about 1.259.
  const double steady = std::pow(10.0, live_steady_level_db / 10.0);
  std::size_t count = 0;
  double energy = 0;
  for (auto it = recent_seconds_.rbegin(); it != recent_seconds_.rend(); ++it) {
    // Each earlier second must be within that ratio of this one's energy both ways. The newest
    // entry is this second itself and always counts, so count is at least 1. Example: a second
    // with 1.3 times this energy stops the walk.
    const bool near = it->energy <= steady * second.energy && second.energy <= steady * it->energy;
    if (!it->pilot || !near) break;
    ++count;
    energy += it->energy;
  }
  const std::size_t samples = count * rate;
  const double mean_square = energy / static_cast<double>(samples);
  // 0.1 dB as a power ratio, about 1.023. Example: with 1.0 held, 1.02 is not louder but replaces
  // it if longer, while 1.03 replaces it at any length.
  const double margin = std::pow(10.0, 0.01);
  const bool louder = mean_square > held_mean_square_ * margin;
  const bool as_loud_longer = mean_square >= held_mean_square_ / margin && samples > held_.size();
  if (!held_.empty() && !louder && !as_loud_longer) return;
  held_.resize(samples);
  const std::size_t size = recent_.size();
  // The ring's newest samples end at recent_next_, so stepping back by samples, modulo the size,
  // gives the stretch's first sample.
  const std::size_t first = (recent_next_ + size - samples) % size;
  for (std::size_t i = 0; i < samples; ++i) held_[i] = recent_[(first + i) % size];
  // The ring ends at frames_measured_, so this is the stretch's start in measured composite
  // frames.
  held_start_ = frames_measured_ - samples;
  held_mean_square_ = mean_square;
}

LiveSummary LiveMonitor::summary() const {
  const double rate = settings_.sample_rate_hz;
  LiveSummary summary;
  // Channel 0 if the search never ended.
  summary.channel = channel_.value_or(0);
  summary.frames = frames_measured_;
  // The stretch held, or, when no second held the pilot, the last samples, to say so.
  std::vector<double> recent;
  std::span<const double> stretch = held_;
  SampleSpan analysed{held_start_, held_start_ + held_.size()};
  if (held_.empty()) {
    const std::size_t size = recent_.size();
    // The oldest filled sample comes first, so the stretch is in stream order.
    const std::size_t first = (recent_next_ + size - recent_filled_) % size;
    for (std::size_t i = 0; i < recent_filled_; ++i) recent.push_back(recent_[(first + i) % size]);
    stretch = recent;
    analysed = SampleSpan{frames_measured_ - recent_filled_, frames_measured_};
  }
  // A stretch under 16 samples is not analysed; only the channel and peak are given.
  if (stretch.size() >= 16) {
    summary.multiplex = analyse_multiplex(stretch, rate, summary.channel, analysed, peak_);
  } else {
    summary.multiplex.channel = summary.channel;
    summary.multiplex.composite_peak = peak_;
  }
  MpxPower& power = summary.power;
  const double frames = static_cast<double>(frames_measured_);
  // Shorter than one window: the power given is the whole stream's, over its length.
  power.whole_file = whole_seconds_ < static_cast<std::size_t>(mpx_power_window_s);
  power.window_s = power.whole_file ? frames / rate : mpx_power_window_s;
  // 0 when no second was ever measured.
  power.max_dbr = max_window_dbr_.value_or(0.0);
  power.max_start_s = max_window_start_s_;
  power.peak_deviation_khz = peak_ * settings_.full_deviation_khz;
  power.overdeviation_percent_of_time = 100.0 * static_cast<double>(overdeviated_) / frames;
  power.overdeviated_samples = overdeviated_;
  power.overdeviation_longest_ms = 1000.0 * static_cast<double>(overdeviation_longest_) / rate;
  power.clipped_percent_of_time = 100.0 * static_cast<double>(clipped_) / frames;
  power.clipped_samples = clipped_;
  summary.seconds_above_power_limit = seconds_above_limit_;
  summary.seconds_without_pilot = seconds_without_pilot_;
  return summary;
}

}  // namespace mpxcheck
