/*
 * Assembles the proof's HTML page from a session's request and outcome. It takes the proof,
 * limits, correction text, manifest, warnings, clock, reference spectrum and verdict as the
 * session left them. The only files it reads are the inputs, for their recording facts. A failure
 * there, a missing proof or a reference-spectrum problem ends with CheckError and no page.
 */
#include "main/proof_page.h"

#include <ctime>

#include "check_error.h"
#include "main/help_text.h"
#include "platform/utf8_path.h"
#include "reading/recording_facts.h"
#include "reporting/correction_report.h"
#include "reporting/html_report.h"
#include "text_format.h"

namespace mpxcheck {

std::string proof_page_html(const SessionRequest& request, const SessionOutcome& outcome) {
  const std::optional<Proof>& proof = outcome.proof;
  const AlignmentOutcome& alignment = outcome.alignment;
  if (!proof) {
    throw CheckError(
        "no proof of performance to write: the recording holds no tone in one "
        "channel");
  }
  ProofPage page;
  page.proof = &*proof;
  page.limits = proof_limits(request);
  page.min_separation_db = request.min_separation_db;
  page.info = request.report_info;
  // A recording whose facts cannot be read fails the whole page, and its message is prefixed with
  // its path.
  for (const std::string& path : request.input_paths) {
    try {
      page.recordings.push_back({path, recording_facts(mpx::path_from_utf8(path))});
    } catch (const CheckError& error) {
      throw CheckError(path + ": " + error.what());
    }
  }
  // As the session found it: --calibrate-pilot sets it from the first recording's pilot.
  if (!outcome.analyses.empty()) {
    page.full_deviation_khz = outcome.analyses.front().full_deviation_khz;
    page.calibrated_pilot_percent = outcome.analyses.front().calibrated_pilot_percent;
  }
  page.correction_text = correction_section_text(alignment);
  page.manifest = outcome.manifest;
  page.manifest_not_used = alignment.manifest_not_used;
  page.warnings = alignment.warnings;
  page.clock = alignment.clock;
  // A reference-spectrum problem that the session recorded fails the page rather than leaving the
  // spectrum out.
  if (outcome.reference_spectrum_problem) throw CheckError(*outcome.reference_spectrum_problem);
  page.reference_spectrum = outcome.reference_spectrum;
  page.reference_tone_hz = outcome.reference_tone_hz;
  std::string version = version_text();
  // One trailing newline is dropped for the page.
  if (!version.empty() && version.back() == '\n') version.pop_back();
  page.version = version;
  page.written_utc = utc_text(static_cast<std::int64_t>(std::time(nullptr)));
  page.verdict = outcome.verdict;
  return render_proof_html(page);
}

}  // namespace mpxcheck
