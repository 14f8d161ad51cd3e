#include "session/alignment_session.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "check_error.h"
#include "formats/manifest_format.h"
#include "platform/utf8_path.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// A manifest's time may be a second later than a recording finished at once after it.
constexpr std::int64_t written_slack_s = 1;

PlayedSettings find_played_settings(const SessionRequest& request, const ToneStretch& reference) {
  if (request.settings_path) return read_settings_file(mpx::path_from_utf8(*request.settings_path));
  if (request.manifest_path) {
    return read_manifest(mpx::path_from_utf8(*request.manifest_path), reference.file);
  }
  const std::filesystem::path recording =
      mpx::path_from_utf8(request.input_paths.at(reference.file_index));
  const std::filesystem::path beside = recording.parent_path() / manifest_leaf_name;
  // A set.json beside the recording is the set's own record of what was played: when one is
  // there but cannot be used (a folder, a FIFO, too large, not a manifest) that is said, not
  // passed over for the defaults.
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(beside, error))) return {};
  try {
    return read_manifest(beside, reference.file);
  } catch (const CheckError& problem) {
    throw CheckError(std::string(problem.what()) +
                     " (the manifest beside the recording; name the played Settings with "
                     "--settings or --manifest)");
  }
}

// The manifest, unless it cannot be read or was written after a recording (then a warning says
// so and nothing is taken from it as played).
std::optional<PlayedSet> usable_played_set(const SessionRequest& request,
                                           AlignmentOutcome& outcome) {
  const std::optional<std::filesystem::path> path = played_manifest_path(request);
  if (!path) return std::nullopt;
  PlayedSet set;
  try {
    set = read_played_set(*path);
  } catch (const CheckError& error) {
    if (request.manifest_path) throw;  // named on the command line: it must be usable
    outcome.warnings.push_back(std::string("what was played is not known: ") + error.what());
    return std::nullopt;
  }
  for (const std::string& input : request.input_paths) {
    const std::optional<std::int64_t> recorded = modification_unix_s(mpx::path_from_utf8(input));
    if (set.written_unix_s && recorded && *set.written_unix_s > *recorded + written_slack_s) {
      outcome.warnings.push_back(
          set.source + " was written at " + utc_text(*set.written_unix_s) + ", after " + input +
          " (" + utc_text(*recorded) +
          "): it describes files made since, whose Settings may already hold this recording's "
          "correction; nothing is taken from it as played");
      outcome.correction_withheld = set.source + " was written after the recording; give the " +
                                    "Settings it was played with (--settings FILE)";
      outcome.manifest_not_used = "it was written after the recording";
      return std::nullopt;
    }
  }
  return set;
}

// Pairs each file's tones with the file it was played from: by the recording's own name (a
// manifest entry of that name, or an mpxtone name) when every file has one, else the manifest's
// files in order over all the tones. A manifest whose files do not match the recording is of
// another set: nothing is taken from it as played, and without --settings no correction is made.
void pair_tones(const SessionRequest& request, const std::optional<PlayedSet>& set,
                AlignmentOutcome& outcome) {
  std::vector<std::vector<PlayedFile>> by_name(request.input_paths.size());
  bool all_named = true;
  for (std::size_t i = 0; i < request.input_paths.size(); ++i) {
    const std::string leaf =
        mpx::utf8_from_path(mpx::path_from_utf8(request.input_paths[i]).filename());
    for (const PlayedFile& file : set ? set->files : std::vector<PlayedFile>{}) {
      if (file.file == leaf) by_name[i] = {file};
    }
    if (by_name[i].empty()) {
      if (std::optional<PlayedFile> named = played_file_from_name(leaf)) by_name[i] = {*named};
    }
    all_named = all_named && !by_name[i].empty();
  }
  std::vector<std::string> problems;
  bool manifest_differs = false;
  if (all_named) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < by_name.size(); ++i) {
      std::size_t last = first;
      while (last < outcome.tones.size() && outcome.tones[last].file_index == i) ++last;
      const std::span<ToneStretch> file_tones(outcome.tones.data() + first, last - first);
      const std::string source =
          set && by_name[i].front().tone_s > 0 ? set->source : "the file's name";
      for (std::string& problem : pair_with_played(file_tones, by_name[i], source)) {
        problems.push_back(std::move(problem));
        manifest_differs = manifest_differs || (set && source == set->source);
      }
      first = last;
    }
    outcome.played_source = set ? set->source + " and the files' names" : "the files' names";
  } else if (set) {
    problems = pair_with_played(outcome.tones, set->files, set->source);
    outcome.played_source = set->source;
    manifest_differs = !problems.empty();
  }
  for (std::string& problem : problems) {
    outcome.warnings.push_back("the played files do not match the recording: " + problem);
  }
  if (!problems.empty()) outcome.played_source.clear();
  if (manifest_differs) {
    outcome.manifest_not_used = "the played files do not match the recording";
    outcome.correction_withheld = set->source + " does not match the recording; give the " +
                                  "Settings it was played with (--settings FILE)";
  }
}

// The other side's tone at the reference frequency, when its files were made with the same
// corrections as the reference tone's (else the two cannot be set against one correction).
std::optional<std::size_t> other_tone_for(const SessionRequest& request,
                                          const AlignmentOutcome& outcome, std::size_t reference,
                                          const PlayedSettings& played) {
  const std::optional<std::size_t> other = other_side_tone(outcome.tones, reference);
  if (!other || request.settings_path) return other;
  try {
    const SubcarrierTrim trim = find_played_settings(request, outcome.tones[*other]).trim;
    if (trim.phase_correction_rad == played.trim.phase_correction_rad &&
        trim.amplitude_correction == played.trim.amplitude_correction) {
      return other;
    }
  } catch (const CheckError&) {
    // Its Settings cannot be told: the reference tone alone, as its own Settings were found.
  }
  return std::nullopt;
}

// The sound card's error in the loopback's tone at the correction's frequency.
ChainError loopback_error(const SessionRequest& request, const std::optional<PlayedSet>& set,
                          const Analysis& loopback, const ToneStretch& reference,
                          AlignmentOutcome& outcome) {
  outcome.loopback_tones = loopback.tones;
  if (set) {
    for (std::string& problem : pair_with_played(outcome.loopback_tones, set->files, set->source)) {
      outcome.warnings.push_back("the played files do not match the loopback recording: " +
                                 problem);
    }
  }
  for (ToneStretch& tone : outcome.loopback_tones) mark_ambiguity(tone);
  const double frequency = *reference.measurement.tone_frequency_hz;
  const std::optional<std::size_t> index = reference_tone(outcome.loopback_tones, frequency);
  const double found = index ? *outcome.loopback_tones[*index].measurement.tone_frequency_hz : 0;
  if (!index || std::abs(found / frequency - 1.0) > played_frequency_match_ratio) {
    throw CheckError(*request.loopback_path + ": no tone in one channel at " +
                     format_text("%.3f Hz", frequency) +
                     " to take the sound card's error from; record the same set through it");
  }
  return error_of(outcome.loopback_tones[*index].measurement);
}

}  // namespace

std::optional<std::filesystem::path> played_manifest_path(const SessionRequest& request) {
  if (request.manifest_path) return mpx::path_from_utf8(*request.manifest_path);
  if (request.input_paths.empty()) return std::nullopt;
  const std::filesystem::path beside =
      mpx::path_from_utf8(request.input_paths.front()).parent_path() / manifest_leaf_name;
  std::error_code error;
  if (std::filesystem::is_regular_file(beside, error)) return beside;
  return std::nullopt;
}

std::vector<PlayedPart> gapless_parts_for(const SessionRequest& request) {
  std::vector<PlayedPart> parts;
  const std::optional<std::filesystem::path> path = played_manifest_path(request);
  if (!path || request.input_paths.size() != 1) return parts;
  try {
    const PlayedSet set = read_played_set(*path);
    for (const PlayedFile& file : set.files) {
      parts.push_back({file.lead_in_s, file.tone_s, file.lead_out_s, has_tone(file)});
    }
    // A coder fed the audio set sends its pilot throughout, through the files' silences too:
    // the stretch is the whole set, its first lead-in and last lead-out included. An empty file
    // at each end says so (the survey takes the set's outer silences from the end files).
    if (set.name == mpx::proof_audio_set_name && !parts.empty()) {
      parts.insert(parts.begin(), PlayedPart{0, 0, 0, false});
      parts.push_back(PlayedPart{0, 0, 0, false});
    }
  } catch (const CheckError&) {
    parts.clear();  // run_alignment reports why
  }
  return parts;
}

AlignmentOutcome run_alignment(const SessionRequest& request, const std::vector<Analysis>& analyses,
                               const Analysis* loopback) {
  AlignmentOutcome outcome;
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    for (ToneStretch tone : analyses[i].tones) {
      tone.file_index = i;
      outcome.tones.push_back(std::move(tone));
    }
  }
  const std::optional<PlayedSet> set = usable_played_set(request, outcome);
  if (set) outcome.set_name = set->name;
  pair_tones(request, set, outcome);
  for (ToneStretch& tone : outcome.tones) mark_ambiguity(tone);
  outcome.clock = clock_offset(outcome.tones);
  outcome.table = separation_table(outcome.tones);
  const std::optional<std::size_t> reference =
      reference_tone(outcome.tones, request.reference_hz.value_or(default_reference_hz));
  if (set && set->name == mpx::proof_audio_set_name && !request.settings_path &&
      !outcome.correction_withheld) {
    // Audio for a coder's inputs: the subcarrier is the coder's own, made by no generator's
    // Settings, so there is no played correction to build on.
    outcome.correction_withheld = set->source +
                                  " lists audio files (set proof-audio): the coder makes its own "
                                  "subcarrier; no generator's Settings were played to correct";
  }
  if (outcome.correction_withheld && !request.settings_path) {
    // The manifest is newer than the recording, or of another set, or of audio files: no played
    // Settings to build on.
  } else if (reference) {
    outcome.correction_withheld.reset();
    const PlayedSettings played = find_played_settings(request, outcome.tones[*reference]);
    const std::optional<std::size_t> other = other_tone_for(request, outcome, *reference, played);
    std::optional<ChainError> card;
    if (loopback) {
      card = loopback_error(request, set, *loopback, outcome.tones[*reference], outcome);
    }
    outcome.correction = make_correction(outcome.tones, *reference, other, played, card);
    if (loopback) outcome.correction->loopback_file = loopback->file_name;
  } else if (request.settings_path) {
    // Still refuse a Settings file that cannot be used, though there is nothing to correct.
    read_settings_file(mpx::path_from_utf8(*request.settings_path));
  }
  if (request.min_separation_db) {
    outcome.failures = separation_failures(outcome.tones, *request.min_separation_db);
  }
  for (std::string& failure : played_failures(outcome.tones)) {
    outcome.failures.push_back(std::move(failure));
  }
  return outcome;
}

}  // namespace mpxcheck
