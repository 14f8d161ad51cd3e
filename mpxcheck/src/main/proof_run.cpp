/*
 * Decides from the command line and the aligned tones whether the recordings form a proof of
 * performance, builds that proof with the given limits, and renders its HTML page. Unlike the
 * session's page builder, proof_page_html here gathers what it needs itself. It reads the played
 * set's manifest and decodes, from its own recording, the one-sided tone nearest the proof's
 * reference frequency.
 */
#include "main/proof_run.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "check_error.h"
#include "formats/manifest_format.h"
#include "main/help_text.h"
#include "platform/utf8_path.h"
#include "reporting/alignment_report.h"
#include "reporting/html_report.h"

namespace mpxcheck {

// Limits are tried in a fixed order, so when both --max-thd-n and --min-snr are given the answer
// is --max-thd-n.
std::optional<std::string> proof_limit_given(const Options& options) {
  if (options.response_tolerance_db) return "--response-tolerance";
  if (options.max_thd_n_percent) return "--max-thd-n";
  if (options.min_crosstalk_db) return "--min-crosstalk";
  if (options.min_snr_db) return "--min-snr";
  return std::nullopt;
}

std::optional<Proof> proof_for(const Options& options, const std::vector<Analysis>& analyses,
                               const AlignmentOutcome& outcome) {
  std::optional<NoiseMeasurement> noise;
  // The noise measurement comes from the first analysis that has one, and later ones are ignored.
  for (const Analysis& analysis : analyses) {
    if (analysis.noise && !noise) {
      noise = analysis.noise;
      // Its index in analyses comes from pointer difference: the third analysis gives 2.
      noise->file_index = static_cast<std::size_t>(&analysis - analyses.data());
    }
  }
  // A pilot-only file given by mpxtone's name (a proof set played file by file).
  const bool pilot_only_file =
      std::any_of(options.input_paths.begin(), options.input_paths.end(), [](const std::string& p) {
        const std::optional<PlayedFile> played =
            played_file_from_name(mpx::utf8_from_path(mpx::path_from_utf8(p).filename()));
        return played && played->pilot_only;
      });
  // Without any of the four reasons there is no proof, and the tones are not judged as one.
  if (outcome.set_name != mpx::proof_set_name && !pilot_only_file && !proof_limit_given(options) &&
      !options.report_path) {
    return std::nullopt;
  }
  ProofInput input;
  input.tones = outcome.tones;
  input.noise = noise;
  input.full_deviation_khz = options.deviation_khz;
  input.requested_reference_hz = options.reference_hz.value_or(default_reference_hz);
  input.deemphasis_us = options.deemphasis_us;
  return make_proof(input, {options.response_tolerance_db, options.max_thd_n_percent,
                            options.min_crosstalk_db, options.min_snr_db});
}

std::string proof_page_html(const Options& options, const AlignmentRequest& request,
                            const std::optional<Proof>& proof, const AlignmentOutcome& outcome,
                            const Verdict& verdict) {
  if (!proof) {
    throw CheckError(
        "no proof of performance to write: the recording holds no tone in one "
        "channel");
  }
  ProofPage page;
  page.proof = &*proof;
  page.limits = {options.response_tolerance_db, options.max_thd_n_percent, options.min_crosstalk_db,
                 options.min_snr_db};
  page.min_separation_db = options.min_separation_db;
  page.recordings = options.input_paths;
  // A withheld correction replaces the correction table with one line giving its reason.
  page.correction_text = outcome.correction_withheld
                             ? "correction: n/a (" + *outcome.correction_withheld + ")\n"
                             : correction_text(outcome.tones, outcome.correction);
  // A manifest that cannot be read does not stop the page.
  if (const std::optional<std::filesystem::path> manifest = played_manifest_path(request)) {
    try {
      page.manifest = read_played_set(*manifest);
    } catch (const CheckError&) {
      // The report says so: no files and digests.
    }
  }
  // The one-sided tone nearest the reference frequency, drawn as decoded.
  const ToneStretch* reference = nullptr;
  for (const ToneStretch& tone : outcome.tones) {
    if ((tone.driven != Driven::left && tone.driven != Driven::right) ||
        !tone.measurement.tone_frequency_hz) {
      continue;
    }
    const auto distance = [&](const ToneStretch& t) {
      // Nearness is measured by frequency ratio: with a 1 kHz reference, 500 Hz and 2 kHz are
      // equally far, ln 2 each.
      return std::abs(std::log(*t.measurement.tone_frequency_hz / proof->reference_hz));
    };
    // The 1e-9 margin keeps the earlier tone on a tie, so equal distances do not depend on
    // rounding.
    if (!reference || distance(tone) < distance(*reference) - 1e-9) reference = &tone;
  }
  try {
    if (reference) {
      // The tone is decoded again from its own recording, which is picked by the stretch's
      // file_index.
      page.reference_spectrum = decoded_tone_spectrum(
          mpx::path_from_utf8(options.input_paths.at(reference->file_index)), *reference);
      page.reference_tone_hz = *reference->measurement.tone_frequency_hz;
    }
  } catch (const CheckError& error) {
    // Any CheckError from decoding fails the page, and its reason is kept after the prefix.
    throw CheckError(std::string("cannot read the reference tone back: ") + error.what());
  }
  std::string version = version_text();
  if (!version.empty() && version.back() == '\n') version.pop_back();
  page.version = version;
  page.written_utc = utc_text(static_cast<std::int64_t>(std::time(nullptr)));
  page.verdict = verdict;
  return render_proof_html(page);
}

}  // namespace mpxcheck
