#include "analysis/analyse_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "analysis/alignment/alignment.h"
#include "analysis/decoding/audio_band.h"
#include "analysis/decoding/channel_layout.h"
#include "analysis/dsp/broadcast.h"
#include "analysis/levels/level_scan.h"
#include "check_error.h"
#include "os/parallel_jobs.h"
#include "platform/utf8_path.h"
#include "reading/sound_file.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// The frames of the part the request names; throws CheckError when it does not lie within the
// file (the options have made sure that the end comes after the start).
SampleSpan requested_frames(const AnalysisRequest& request, const SoundFormat& format) {
  const double rate = format.sample_rate_hz;
  const double duration_s = static_cast<double>(format.frames) / rate;
  const double start_s = request.start_s.value_or(0.0);
  const double end_s = request.end_s.value_or(duration_s);
  if (start_s >= duration_s) {
    throw CheckError(format_text("--start %.10g s is not before the end of the file (%.3f s)",
                                 start_s, duration_s));
  }
  if (end_s > duration_s) {
    throw CheckError(
        format_text("--end %.10g s lies beyond the end of the file (%.3f s)", end_s, duration_s));
  }
  const auto frame_at = [&](double seconds) {
    return std::min(format.frames, static_cast<std::size_t>(std::llround(seconds * rate)));
  };
  const SampleSpan frames{frame_at(start_s), frame_at(end_s)};
  if (frames.end <= frames.begin) {
    throw CheckError(
        format_text("--start %.10g s to --end %.10g s holds no sample", start_s, end_s));
  }
  return frames;
}

// Moves the positions found in a part of the file, which count from the part's start, to count
// from the file's start.
void count_from_file_start(Analysis& analysis, std::size_t first_frame) {
  const double offset_s = static_cast<double>(first_frame) / analysis.sample_rate_hz;
  const auto shift = [first_frame](SampleSpan& span) {
    span.begin += first_frame;
    span.end += first_frame;
  };
  if (analysis.multiplex) shift(analysis.multiplex->analysed);
  if (analysis.calibration) shift(analysis.calibration->analysed);
  for (ToneStretch& tone : analysis.tones) {
    shift(tone.measurement.analysed);
    tone.start_s += offset_s;
  }
  if (analysis.noise) analysis.noise->start_s += offset_s;
  if (analysis.mpx_power) analysis.mpx_power->max_start_s += offset_s;
}

// The decoded channel a one-sided tone was measured in (the louder), averaged into a spectrum.
Spectrum decoded_spectrum(std::span<const double> samples, double rate, const ToneStretch& tone) {
  const MultiplexMeasurement& m = tone.measurement;
  if (!m.pilot_frequency_hz || !m.pilot_phasor_rad) return {};
  const bool left = m.left_level.value_or(0) >= m.right_level.value_or(0);
  return averaged_spectrum(
      decode_channel(samples, rate, *m.pilot_frequency_hz, *m.pilot_phasor_rad, left ? 1.0 : -1.0),
      rate);
}

// Tones of one frequency as a recorder plays them: within this ratio of each other (its clock is
// off by far less).
constexpr double same_tone_ratio = 1e-3;

bool one_sided(const ToneStretch& tone) {
  return (tone.driven == Driven::left || tone.driven == Driven::right) &&
         tone.measurement.tone_frequency_hz;
}

double measured_hz(const ToneStretch& tone) { return *tone.measurement.tone_frequency_hz; }

// The spectra of the tones the proof's page may draw as its reference: the one-sided tones at the
// frequency nearest `reference_hz` on either side. The proof's reference is the nearest on the
// left, else on the right, and the page draws the one-sided tone nearest it.
std::vector<ToneSpectrum> reference_spectra(const std::vector<ToneStretch>& tones,
                                            double reference_hz, double rate,
                                            const StretchReader& read) {
  std::vector<double> nearest_hz;
  for (const Driven side : {Driven::left, Driven::right}) {
    const auto on_side = [side](const ToneStretch& tone) {
      return tone.driven == side && one_sided(tone);
    };
    const std::optional<std::size_t> index =
        nearest_tone(tones, reference_hz, on_side, measured_hz, 0.0);
    if (index) nearest_hz.push_back(measured_hz(tones[*index]));
  }
  std::vector<ToneSpectrum> spectra;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (!one_sided(tones[i])) continue;
    const double frequency = measured_hz(tones[i]);
    if (std::none_of(nearest_hz.begin(), nearest_hz.end(), [frequency](double near) {
          return std::abs(std::log(frequency / near)) <= same_tone_ratio;
        })) {
      continue;
    }
    const MultiplexMeasurement& m = tones[i].measurement;
    spectra.push_back({i, decoded_spectrum(read(m.channel, m.analysed), rate, tones[i])});
  }
  return spectra;
}

}  // namespace

Analysis format_analysis(std::string name, const SoundFormat& format, std::size_t frames,
                         double full_deviation_khz) {
  Analysis analysis;
  analysis.file_name = std::move(name);
  analysis.container = format.container;
  analysis.sample_format = format.sample_format;
  analysis.sample_rate_hz = format.sample_rate_hz;
  analysis.channel_count = format.channel_count;
  analysis.duration_s = static_cast<double>(frames) / format.sample_rate_hz;
  analysis.full_deviation_khz = full_deviation_khz;
  return analysis;
}

Analysis analyse_file(const std::filesystem::path& path, const AnalysisRequest& request) {
  SoundFile file(path);
  const SoundFormat& format = file.format();
  Analysis analysis = format_analysis(mpx::utf8_from_path(path.filename()), format, format.frames,
                                      request.full_deviation_khz);
  std::optional<SampleSpan> part;
  if (request.start_s || request.end_s) {
    part = requested_frames(request, format);
    file.limit_to(*part);  // `format` now describes the part
    analysis.part = TimePart{static_cast<double>(part->begin) / format.sample_rate_hz,
                             static_cast<double>(part->end) / format.sample_rate_hz};
  }

  // Overdeviation: beyond 75 kHz, as a magnitude of full scale.
  const std::vector<ChannelLevels> levels =
      scan_levels(file, maximum_deviation_khz / request.full_deviation_khz);
  const double rate = format.sample_rate_hz;
  // Stretches are measured side by side; the file is read by one at a time.
  std::mutex file_lock;
  const StretchReader read = [&file, &file_lock](std::size_t channel, SampleSpan span) {
    const std::array<std::size_t, 1> one = {channel};
    const std::lock_guard<std::mutex> guard(file_lock);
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
    analysis.calibration->clipped_samples =
        std::max(pilot.samples_clipped, subcarrier.samples_clipped);
    analysis.calibration->clipped_percent_of_time =
        100.0 * static_cast<double>(analysis.calibration->clipped_samples) /
        static_cast<double>(format.frames);
    analysis.verdict = judge_calibration(*analysis.calibration);
  } else {
    const std::size_t channel = layout.composite_channel;
    const SampleSpan analysed =
        choose_measurement_span(levels[channel], rate, longest_measurement_s, shortest_signal_s);
    // The noise, of the first stretch without a tone that holds the pilot alone, is measured
    // among the tone stretches as the survey finds them.
    std::mutex noise_lock;
    std::map<std::size_t, NoiseMeasurement> noises;  // by the stretch's index
    const StretchVisitor measure_noise_of = [&](std::size_t index, SampleSpan stretch,
                                                SampleSpan middle) {
      std::optional<NoiseMeasurement> noise = measure_noise(
          rate, channel, read, stretch, middle, levels[channel].peak, request.deemphasis_us);
      if (!noise) return;
      const std::lock_guard<std::mutex> guard(noise_lock);
      noises.emplace(index, std::move(*noise));
    };
    // The loudest stretch's measurement beside the survey of every tone stretch.
    run_jobs(2, [&](std::size_t job) {
      if (job == 0) {
        analysis.multiplex = analyse_multiplex(read(channel, analysed), rate, channel, analysed,
                                               levels[channel].peak);
      } else {
        analysis.tones = survey_tones(levels[channel], rate, channel, read, analysis.file_name,
                                      request.gapless_parts, measure_noise_of);
      }
    });
    if (request.reference_spectra_near_hz) {
      analysis.tone_spectra =
          reference_spectra(analysis.tones, *request.reference_spectra_near_hz, rate, read);
    }
    if (!noises.empty()) analysis.noise = std::move(noises.begin()->second);
    if (analysis.noise) analysis.noise->file = analysis.file_name;
    analysis.mpx_power = measure_mpx_power(levels[channel], format.sample_rate_hz, format.frames,
                                           request.full_deviation_khz);
    analysis.verdict =
        judge_multiplex(*analysis.multiplex, *analysis.mpx_power, request.power_limit_dbr,
                        request.full_deviation_khz, request.pilot_injection_judged);
  }
  if (part) count_from_file_start(analysis, part->begin);
  return analysis;
}

Spectrum decoded_tone_spectrum(const std::filesystem::path& path, const ToneStretch& tone) {
  SoundFile file(path);
  const MultiplexMeasurement& m = tone.measurement;
  if (!m.pilot_frequency_hz || !m.pilot_phasor_rad) return {};
  const std::array<std::size_t, 1> one = {m.channel};
  const std::vector<double> samples = std::move(file.read_stretch(one, m.analysed).front());
  return decoded_spectrum(samples, file.format().sample_rate_hz, tone);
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

}  // namespace mpxcheck
