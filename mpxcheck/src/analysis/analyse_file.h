// One entry to measuring a file, so the program and the tests analyse it the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/decoding/calibration_analysis.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/levels/mpx_power.h"
#include "analysis/proof/noise.h"
#include "analysis/stretches/tone_survey.h"
#include "analysis/verdict.h"
#include "reading/sound_file.h"

namespace mpxcheck {

// What to measure and hold the file to.
struct AnalysisRequest {
  std::optional<int> channel;  // 1-based composite channel; empty: find it
  double full_deviation_khz = default_full_deviation_khz;  // what full scale (100 %) stands for
  std::optional<double> power_limit_dbr;                   // MPX power limit for the verdict
  // The files of the set the recording was played from, when known: a set played without
  // silence between its files is cut at their lengths.
  std::vector<PlayedPart> gapless_parts;
  // The part of the file to measure, seconds from its start (--start, --end); empty: from the
  // start, to the end.
  std::optional<double> start_s;
  std::optional<double> end_s;
  // The de-emphasis the noise of a pilot-only stretch is measured after, in µs (0: none).
  double deemphasis_us = default_deemphasis_us;
  // When set, the decoded spectra of the one-sided tones that may be the proof's reference (those
  // nearest this frequency, in Hz) are kept for its page.
  std::optional<double> reference_spectra_near_hz;
  // False when full scale was set from the pilot (--calibrate-pilot): its injection is then the
  // reference, not a figure to judge.
  bool pilot_injection_judged = true;
};

// A part of a file, in seconds from its start.
struct TimePart {
  double start_s = 0;
  double end_s = 0;
};

// The averaged spectrum of the decoded channel a one-sided tone was measured in.
struct ToneSpectrum {
  std::size_t tone_index = 0;  // in the analysis's tones
  Spectrum spectrum;
};

// Everything mpxcheck found out about one file: a multiplex measurement (with its MPX power) or a
// calibration one.
struct Analysis {
  std::string file_name;
  std::string container;
  std::string sample_format;
  double sample_rate_hz = 0;
  std::size_t channel_count = 0;
  double duration_s = 0;
  double full_deviation_khz = default_full_deviation_khz;
  // The pilot injection (percent of 75 kHz) full_deviation_khz was set from, when it was.
  std::optional<double> calibrated_pilot_percent;
  // The part measured when the request named one. Every time in the analysis counts from the
  // start of the file, but the MPX power series and the per-second peaks start with the part.
  std::optional<TimePart> part;
  std::optional<MultiplexMeasurement> multiplex;
  std::optional<MpxPower> mpx_power;
  std::optional<CalibrationMeasurement> calibration;
  std::vector<ToneStretch> tones;  // every stretch of tone in a multiplex file
  // The noise of its first pilot-only stretch (a proof set's pilot-only file), if it holds one.
  std::optional<NoiseMeasurement> noise;
  std::vector<ToneSpectrum> tone_spectra;  // when the request asks for the reference's
  Verdict verdict;
};

// An analysis of the recording `name` that holds its format alone so far: `frames` frames of it,
// full scale standing for `full_deviation_khz`.
Analysis format_analysis(std::string name, const SoundFormat& format, std::size_t frames,
                         double full_deviation_khz);

// Reads and measures `path` (or the part of it the request names) in one pass over its samples,
// then reads back only the few seconds it analyses. Throws CheckError with the reason when the
// file cannot be analysed or the part named does not lie within it.
Analysis analyse_file(const std::filesystem::path& path, const AnalysisRequest& request);

// The averaged spectrum of the decoded channel a one-sided tone was measured in (the louder),
// read back from `path` (the tone's file); for the picture of the reference tone when it was not
// kept during the pass.
Spectrum decoded_tone_spectrum(const std::filesystem::path& path, const ToneStretch& tone);

// Frees the spectra an analysis keeps for a spectrum plot (a few hundred KiB at 192 kHz), so that a
// run over many files holds only the figures it reports.
void forget_spectra(Analysis& analysis);

}  // namespace mpxcheck
