/*
 * Turns the per-second sums of squares and peaks that one level pass keeps into the ITU-R BS.412
 * power series, and scales the pass's peak, overdeviation and clipping counts into kHz of
 * deviation and shares of time. Windows are built from whole seconds of second_energy, so the
 * samples are never reread.
 */
#include "analysis/levels/mpx_power.h"

#include <algorithm>
#include <cmath>

namespace mpxcheck {

namespace {

// dBr of a mean square, against the mean square of a sine of peak `reference` (of full scale).
double to_dbr(double mean_square, double reference) {
  // The reference sine's mean square is half its peak squared: with 19/75 of full scale that is
  // about 0.0321, so a full-scale sine's 0.5 reads 10·log10(15.58), about +11.93 dBr.
  return 10.0 * std::log10(mean_square / (0.5 * reference * reference));
}

}  // namespace

double mpx_power_dbr(double mean_square, double full_deviation_khz) {
  return to_dbr(mean_square, mpx_power_reference_khz / full_deviation_khz);
}

MpxPower measure_mpx_power(const ChannelLevels& levels, int sample_rate_hz, std::size_t frames,
                           double full_deviation_khz) {
  MpxPower power;
  const double reference = mpx_power_reference_khz / full_deviation_khz;
  const auto rate = static_cast<std::size_t>(sample_rate_hz);
  const auto window_seconds = static_cast<std::size_t>(mpx_power_window_s);
  const std::size_t whole_seconds = frames / rate;
  const std::vector<double>& energy = levels.second_energy;
  // Shorter than one window: every second's energy, the partial last one included, goes into one
  // power over all frames.
  if (whole_seconds < window_seconds) {
    double total = 0;
    for (const double e : energy) total += e;
    power.whole_file = true;
    power.window_s = static_cast<double>(frames) / sample_rate_hz;
    power.series_dbr.push_back(to_dbr(total / static_cast<double>(frames), reference));
  } else {
    power.window_s = mpx_power_window_s;
    const double window_samples = static_cast<double>(window_seconds * rate);
    // Windows slide by one second over whole seconds only: 65 whole seconds give six windows,
    // starting at seconds 0 to 5.
    for (std::size_t start = 0; start + window_seconds <= whole_seconds; ++start) {
      double total = 0;
      for (std::size_t s = start; s < start + window_seconds; ++s) total += energy[s];
      power.series_dbr.push_back(to_dbr(total / window_samples, reference));
    }
  }
  const auto loudest = std::max_element(power.series_dbr.begin(), power.series_dbr.end());
  power.max_dbr = *loudest;
  // Windows start a second apart, so the index is the start in seconds; ties keep the earliest.
  power.max_start_s = static_cast<double>(loudest - power.series_dbr.begin());

  for (const double peak : levels.second_peak) {
    power.second_peak_deviation_khz.push_back(peak * full_deviation_khz);
  }
  power.peak_deviation_khz = levels.peak * full_deviation_khz;
  // Each frame holds one sample of the channel, so counts over frames give shares of time.
  power.overdeviation_percent_of_time =
      100.0 * static_cast<double>(levels.samples_overdeviated) / static_cast<double>(frames);
  power.overdeviated_samples = levels.samples_overdeviated;
  power.overdeviation_longest_ms =
      1000.0 * static_cast<double>(levels.overdeviation_longest) / sample_rate_hz;
  power.clipped_percent_of_time =
      100.0 * static_cast<double>(levels.samples_clipped) / static_cast<double>(frames);
  power.clipped_samples = levels.samples_clipped;
  return power;
}

}  // namespace mpxcheck
