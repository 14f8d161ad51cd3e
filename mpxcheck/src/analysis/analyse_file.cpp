#include "analysis/analyse_file.h"

#include <array>

#include "analysis/broadcast.h"
#include "analysis/channel_layout.h"
#include "os/utf8_path.h"
#include "reading/level_scan.h"
#include "reading/sound_file.h"

Analysis analyse_file(const std::filesystem::path& path, const AnalysisRequest& request) {
  SoundFile file(path);
  const SoundFormat& format = file.format();
  Analysis analysis;
  analysis.file_name = utf8_from_path(path.filename());
  analysis.container = format.container;
  analysis.sample_format = format.sample_format;
  analysis.sample_rate_hz = format.sample_rate_hz;
  analysis.channel_count = format.channel_count;
  analysis.duration_s = static_cast<double>(format.frames) / format.sample_rate_hz;
  analysis.full_deviation_khz = request.full_deviation_khz;

  const std::vector<ChannelLevels> levels = scan_levels(file);
  const double rate = format.sample_rate_hz;
  const StretchReader read = [&file](std::size_t channel, SampleSpan span) {
    const std::array<std::size_t, 1> one = {channel};
    return std::move(file.read_stretch(one, span).front());
  };
  const ChannelLayout layout = find_layout(levels, rate, read, request.channel);
  if (layout.calibration) {
    const ChannelLevels& pilot = levels[layout.composite_channel];
    const ChannelLevels& subcarrier = levels[layout.subcarrier_channel];
    const SampleSpan analysed =
        choose_measurement_span(pilot, rate, longest_measurement_s, shortest_signal_s);
    const std::array<std::size_t, 2> both = {layout.composite_channel, layout.subcarrier_channel};
    const std::vector<std::vector<double>> samples = file.read_stretch(both, analysed);
    analysis.calibration = analyse_calibration(
        {layout, rate, analysed, samples[0], samples[1], pilot.peak, subcarrier.peak});
    analysis.verdict = judge_calibration(*analysis.calibration);
  } else {
    const std::size_t channel = layout.composite_channel;
    const SampleSpan analysed =
        choose_measurement_span(levels[channel], rate, longest_measurement_s, shortest_signal_s);
    analysis.multiplex =
        analyse_multiplex(read(channel, analysed), rate, channel, analysed, levels[channel].peak);
    analysis.tones = survey_tones(levels[channel], rate, channel, read, analysis.file_name);
    analysis.mpx_power = measure_mpx_power(levels[channel], format.sample_rate_hz, format.frames,
                                           request.full_deviation_khz);
    analysis.verdict =
        judge_multiplex(*analysis.multiplex, *analysis.mpx_power, request.power_limit_dbr);
  }
  return analysis;
}

void forget_spectra(Analysis& analysis) {
  // Swapped with an empty vector to give the memory back: clear(), and assigning {} (which takes
  // the initializer-list overload), keep the capacity.
  const auto release = [](Spectrum& spectrum) { std::vector<double>().swap(spectrum.amplitude); };
  if (analysis.multiplex) release(analysis.multiplex->spectrum);
  if (analysis.calibration) {
    release(analysis.calibration->pilot_spectrum);
    release(analysis.calibration->subcarrier_spectrum);
  }
}
