#include "session/file_session.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "analysis/dsp/broadcast.h"
#include "check_error.h"
#include "platform/utf8_path.h"
#include "session/alignment_session.h"
#include "session/proof_session.h"
#include "session/session_verdict.h"

namespace mpxcheck {

namespace {

// One recording measured; its errors name it.
Analysis analysed(const std::string& path, const AnalysisRequest& request, bool keep_spectra) {
  try {
    Analysis analysis = analyse_file(mpx::path_from_utf8(path), request);
    if (!keep_spectra) forget_spectra(analysis);
    return analysis;
  } catch (const CheckError& error) {
    throw CheckError(path + ": " + error.what());
  } catch (const std::bad_alloc&) {
    throw CheckError(path + ": out of memory");
  } catch (const std::exception& error) {
    throw CheckError(path + ": " + error.what());
  }
}

std::optional<PlayedSet> page_manifest(const SessionRequest& request) {
  const std::optional<std::filesystem::path> path = played_manifest_path(request);
  if (!path) return std::nullopt;
  try {
    return read_played_set(*path);
  } catch (const CheckError&) {
    return std::nullopt;
  }
}

// The one-sided tone nearest the proof's reference frequency, drawn as decoded: its spectrum as
// the pass kept it, else read back from its recording.
void find_reference_spectrum(const SessionRequest& request, SessionOutcome& outcome) {
  const std::vector<ToneStretch>& tones = outcome.alignment.tones;
  const auto one_sided = [](const ToneStretch& tone) {
    return (tone.driven == Driven::left || tone.driven == Driven::right) &&
           tone.measurement.tone_frequency_hz;
  };
  const auto measured_hz = [](const ToneStretch& tone) {
    return *tone.measurement.tone_frequency_hz;
  };
  // Measurements of one frequency keep the first unless a later one is nearer by a hair.
  constexpr double tie_ratio = 1e-9;
  const std::optional<std::size_t> index =
      nearest_tone(tones, outcome.proof->reference_hz, one_sided, measured_hz, tie_ratio);
  if (!index) return;
  const ToneStretch& reference = tones[*index];
  outcome.reference_tone_hz = measured_hz(reference);
  // The tone's place among its own file's tones (the alignment's are the files' in order).
  std::size_t first = *index;
  while (first > 0 && tones[first - 1].file_index == reference.file_index) --first;
  for (ToneSpectrum& kept : outcome.analyses.at(reference.file_index).tone_spectra) {
    if (kept.tone_index == *index - first) {
      outcome.reference_spectrum = std::move(kept.spectrum);
      return;
    }
  }
  try {
    outcome.reference_spectrum = decoded_tone_spectrum(
        mpx::path_from_utf8(request.input_paths.at(reference.file_index)), reference);
  } catch (const CheckError& error) {
    outcome.reference_spectrum_problem =
        std::string("cannot read the reference tone back: ") + error.what();
  }
}

// --calibrate-pilot: the deviation full scale stands for, so that the pilot of `first` (measured
// with full scale at 75 kHz) reads `percent` of 75 kHz. A level scales with it: full scale at
// 77.32 kHz reads every level 3.1 % higher than at 75 kHz.
double calibrated_deviation_khz(const std::string& path, const Analysis& first, double percent) {
  if (!first.multiplex || !first.multiplex->pilot_level || *first.multiplex->pilot_level <= 0) {
    throw CheckError(path + ": --calibrate-pilot: no 19 kHz pilot found to calibrate from");
  }
  const double injection_at_75_khz =
      *first.multiplex->pilot_level * 100.0 * first.full_deviation_khz / maximum_deviation_khz;
  return maximum_deviation_khz * percent / injection_at_75_khz;
}

}  // namespace

SessionOutcome run_file_session(const SessionRequest& asked) {
  SessionRequest request = asked;
  if (asked.calibrate_pilot_percent && !asked.input_paths.empty()) {
    AnalysisRequest first;
    first.channel = asked.channel;
    first.gapless_parts = gapless_parts_for(asked);
    first.start_s = asked.start_s;
    first.end_s = asked.end_s;
    const std::string& path = asked.input_paths.front();
    request.deviation_khz = calibrated_deviation_khz(path, analysed(path, first, false),
                                                     *asked.calibrate_pilot_percent);
  }
  AnalysisRequest analysis_request;
  analysis_request.channel = request.channel;
  analysis_request.full_deviation_khz = request.deviation_khz;
  analysis_request.power_limit_dbr = request.power_limit_dbr;
  analysis_request.gapless_parts = gapless_parts_for(request);
  analysis_request.start_s = request.start_s;
  analysis_request.end_s = request.end_s;
  analysis_request.deemphasis_us = request.deemphasis_us;
  analysis_request.pilot_injection_judged = !request.calibrate_pilot_percent;
  if (request.report_path) {
    analysis_request.reference_spectra_near_hz =
        request.reference_hz.value_or(default_reference_hz);
  }
  SessionOutcome outcome;
  for (const std::string& path : request.input_paths) {
    outcome.analyses.push_back(analysed(path, analysis_request, request.plot_path.has_value()));
    outcome.analyses.back().calibrated_pilot_percent = request.calibrate_pilot_percent;
  }
  // The loopback recording is measured whole: --start and --end name a part of the recordings.
  std::optional<Analysis> loopback;
  if (request.loopback_path) {
    AnalysisRequest whole = analysis_request;
    whole.start_s.reset();
    whole.end_s.reset();
    loopback = analysed(*request.loopback_path, whole, request.plot_path.has_value());
  }
  outcome.alignment = run_alignment(request, outcome.analyses, loopback ? &*loopback : nullptr);
  outcome.proof = proof_for(request, outcome.analyses, outcome.alignment);
  outcome.verdict = session_verdict(request, outcome.analyses, outcome.alignment, outcome.proof);
  if (request.report_path) outcome.manifest = page_manifest(request);
  if (request.report_path && outcome.proof) find_reference_spectrum(request, outcome);
  return outcome;
}

}  // namespace mpxcheck
