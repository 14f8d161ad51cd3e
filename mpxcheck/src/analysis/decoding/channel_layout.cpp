#include "analysis/decoding/channel_layout.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "analysis/dsp/pilot_search.h"
#include "analysis/dsp/spectrum.h"
#include "analysis/levels/signal_span.h"
#include "check_error.h"

namespace mpxcheck {

namespace {

// What one channel's averaged spectrum shows.
struct ChannelSurvey {
  bool silent = true;
  std::optional<SpectralPeak> pilot;
  std::optional<SpectralPeak> strongest;  // over the whole band
};

ChannelSurvey survey_channel(const ChannelLevels& levels, double rate_hz, std::size_t channel,
                             const StretchReader& read) {
  ChannelSurvey survey;
  if (!levels.signal) return survey;
  survey.silent = false;
  // The loudest steady stretch: the middle of a recorded test set may fall between two files.
  const SampleSpan part =
      middle_part(find_steady_part(levels.block_energy, levels.block_samples, *levels.signal),
                  longest_measurement_s, rate_hz);
  const Spectrum spectrum = averaged_spectrum(read(channel, part), rate_hz);
  survey.strongest = strongest_peak(spectrum, tone_lowest_hz, 0.5 * rate_hz);
  survey.pilot = find_pilot(spectrum);
  return survey;
}

bool holds_subcarrier_tone(const ChannelSurvey& survey, double pilot_hz) {
  return survey.strongest && survey.strongest->amplitude >= calibration_tone_minimum_amplitude &&
         std::abs(survey.strongest->frequency_hz - 2 * pilot_hz) <= calibration_tone_tolerance_hz;
}

}  // namespace

ChannelLayout find_layout(std::span<const ChannelLevels> levels, double sample_rate_hz,
                          const StretchReader& read, std::optional<int> requested_channel) {
  const std::size_t count = levels.size();
  if (requested_channel) {
    const auto index = static_cast<std::size_t>(*requested_channel - 1);
    if (index >= count) {
      throw CheckError("channel " + std::to_string(*requested_channel) +
                       " asked for, but the file has " + std::to_string(count) + " channel" +
                       (count == 1 ? "" : "s"));
    }
    if (!levels[index].signal) {
      throw CheckError("channel " + std::to_string(*requested_channel) + " holds only silence");
    }
    // Without a pilot the channel is still measured: its power and deviation need none.
    return ChannelLayout{false, index, 0};
  }

  // A single channel is the composite, pilot or not: its spectrum would change nothing.
  if (count == 1) {
    if (!levels[0].signal) throw CheckError("the file holds only silence");
    return ChannelLayout{false, 0, 0};
  }
  std::vector<ChannelSurvey> surveys;
  for (std::size_t c = 0; c < count; ++c) {
    surveys.push_back(survey_channel(levels[c], sample_rate_hz, c, read));
  }
  bool any_signal = false;
  std::vector<std::optional<double>> pilots;
  for (const ChannelSurvey& survey : surveys) {
    any_signal = any_signal || !survey.silent;
    pilots.push_back(survey.pilot ? std::optional(survey.pilot->amplitude) : std::nullopt);
  }
  const std::optional<std::size_t> pilot_channel = strongest_pilot(pilots);
  if (!any_signal) throw CheckError("the file holds only silence");
  // Of several channels, none can be told to be the composite without a pilot.
  if (!pilot_channel) {
    throw CheckError(
        "no 19 kHz pilot found in any channel (not a multiplex signal?); give --channel N to "
        "measure the power and deviation of channel N without one");
  }
  const ChannelSurvey& pilot_survey = surveys[*pilot_channel];
  const bool pilot_alone =
      pilot_survey.strongest && std::abs(pilot_survey.strongest->frequency_hz -
                                         pilot_survey.pilot->frequency_hz) <= longest_bin_hz;
  for (std::size_t c = 0; c < count && pilot_alone; ++c) {
    if (c != *pilot_channel &&
        holds_subcarrier_tone(surveys[c], pilot_survey.pilot->frequency_hz)) {
      return ChannelLayout{true, *pilot_channel, c};
    }
  }
  return ChannelLayout{false, *pilot_channel, 0};
}

}  // namespace mpxcheck
