/*
 * Pools every file's tone stretches into one list, each tagged with the index of its file. It
 * builds the separation table and picks a reference tone. From that tone's measurement and the
 * played settings it derives a corrected trim. Per-file and separation failures are merged into
 * one verdict. The played settings come from a Settings file, then a named manifest, then a
 * manifest beside the reference's recording, else defaults.
 */
#include "main/alignment_run.h"

#include <filesystem>

#include "analysis/multiplex_analysis.h"
#include "check_error.h"
#include "os/utf8_path.h"

namespace {

// Relies on reference.file_index, which run_alignment sets before calling.
PlayedSettings find_played_settings(const AlignmentRequest& request, const ToneStretch& reference) {
  if (request.settings_path) return read_settings_file(path_from_utf8(*request.settings_path));
  if (request.manifest_path) {
    return read_manifest(path_from_utf8(*request.manifest_path), reference.file);
  }
  const std::filesystem::path recording =
      path_from_utf8(request.input_paths.at(reference.file_index));
  const std::filesystem::path beside = recording.parent_path() / manifest_leaf_name;
  // A set.json beside the recording is the set's own record of what was played: when one is
  // there but cannot be used (a folder, a FIFO, too large, not a manifest) that is said, not
  // passed over for the defaults.
  std::error_code error;
  // The link itself is judged, not its target, so a broken link counts as there and its read
  // failure is reported; when nothing is found, the defaults apply.
  if (!std::filesystem::exists(std::filesystem::symlink_status(beside, error))) return {};
  try {
    return read_manifest(beside, reference.file);
  } catch (const CheckError& problem) {
    // Still a CheckError, so main prints it, now with how to name the settings instead.
    throw CheckError(std::string(problem.what()) +
                     " (the manifest beside the recording; name the played Settings with "
                     "--settings or --manifest)");
  }
}

}  // namespace

Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           const PlayedSettings& played) {
  const MultiplexMeasurement& m = tones.at(reference).measurement;
  Correction correction;
  correction.tone = reference;
  correction.played = played;
  // A missing phase or gain error counts as 0, which leaves that part of the played trim as it
  // was.
  correction.trim = corrected_trim(played.trim, {m.subcarrier_phase_deg.value_or(0),
                                                 m.difference_gain_error_percent.value_or(0)});
  correction.settings_line = settings_line(played, correction.trim);
  // Without a measured difference turn, best_separation_db stays unset.
  if (m.difference_turn_deg) {
    correction.best_separation_db =
        best_separation_db(*m.difference_turn_deg, separation_ceiling_db);
  }
  return correction;
}

AlignmentOutcome run_alignment(const AlignmentRequest& request,
                               const std::vector<Analysis>& analyses) {
  AlignmentOutcome outcome;
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    // Copied so that file_index can be set here, leaving the analyses as they are.
    for (ToneStretch tone : analyses[i].tones) {
      tone.file_index = i;
      outcome.tones.push_back(std::move(tone));
    }
  }
  outcome.table = separation_table(outcome.tones);
  const std::optional<std::size_t> reference =
      reference_tone(outcome.tones, request.reference_hz.value_or(default_reference_hz));
  if (reference) {
    outcome.correction = make_correction(outcome.tones, *reference,
                                         find_played_settings(request, outcome.tones[*reference]));
  } else if (request.settings_path) {
    // Still refuse a Settings file that cannot be used, though there is nothing to correct.
    read_settings_file(path_from_utf8(*request.settings_path));
  }
  // Separation failures are sought only when a minimum is given.
  if (request.min_separation_db) {
    outcome.failures = separation_failures(outcome.tones, *request.min_separation_db);
  }
  return outcome;
}

Verdict overall_verdict(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome) {
  Verdict verdict;
  for (const Analysis& analysis : analyses) {
    for (const std::string& failure : analysis.verdict.failures) {
      // The file name is added only when there are several files, so that each failure names its
      // file.
      verdict.failures.push_back(analyses.size() > 1 ? analysis.file_name + ": " + failure
                                                     : failure);
    }
  }
  // Alignment failures come after every file's own, with no file name added.
  verdict.failures.insert(verdict.failures.end(), outcome.failures.begin(), outcome.failures.end());
  return verdict;
}
