// The alignment loop over all files given: their tones, the table, the Settings correction and
// the separation floor, with the played Settings found where the command line or the set says.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/correction.h"
#include "analysis/played_check.h"
#include "reading/played_set.h"
#include "reading/played_settings.h"

struct Correction {
  std::size_t tone = 0;  // index of the reference tone
  PlayedSettings played;
  SubcarrierTrim trim;
  std::string settings_line;
  std::optional<double> best_separation_db;  // what the correction can at best reach there
  // The sound card's own error at the reference frequency, from the --loopback recording,
  // already taken out of the trims.
  std::optional<ChainError> loopback;
  std::string loopback_file;
};

// The trims that cancel the reference tone's subcarrier phase and gain error, built on `played`.
Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           const PlayedSettings& played);

// The recording path's error (a --loopback recording's one-channel tone) taken out of the
// chain's: the phases subtract, the difference gains divide.
ChainError without_loopback(const ChainError& chain, const ChainError& loopback);

struct AlignmentRequest {
  std::vector<std::string> input_paths;  // UTF-8, as given
  std::optional<double> reference_hz;
  std::optional<double> min_separation_db;
  std::optional<std::string> settings_path;
  std::optional<std::string> manifest_path;
  std::optional<std::string> loopback_path;  // the set recorded through the sound card alone
};

// The manifest that says what was played: --manifest, else a set.json beside the first file.
std::optional<std::filesystem::path> played_manifest_path(const AlignmentRequest& request);

// The files of that manifest as parts of a set played without silence between them; empty when
// there is no manifest or it cannot be read (the alignment then says why).
std::vector<PlayedPart> gapless_parts_for(const AlignmentRequest& request);

struct AlignmentOutcome {
  std::vector<ToneStretch> tones;  // of all files, in order
  SeparationTable table;
  std::optional<Correction> correction;
  std::vector<std::string> failures;  // separations below the floor, swapped or ambiguous tones
  // Why what the manifest says was played is not used, or why the correction is withheld.
  std::vector<std::string> warnings;
  std::optional<std::string> correction_withheld;
  std::string played_source;  // where the played files' modes and frequencies come from
  std::optional<ClockOffset> clock;
  std::vector<ToneStretch> loopback_tones;
};

// The played Settings come from --settings, else --manifest, else a set.json beside the reference
// tone's file, else the generator's defaults (0 rad, 1.0). Throws CheckError naming the Settings
// or manifest file when it cannot be used.
// Each tone is paired with what was played (the files' own names when they are mpxtone's or a
// manifest lists them, else the manifest's files in order), which turns the phase over the whole
// circle, signs the separation and gives the recorder's clock offset. A manifest written after
// the recording is not used for the played values. `loopback` is the analysis of
// request.loopback_path, if one was given.
AlignmentOutcome run_alignment(const AlignmentRequest& request,
                               const std::vector<Analysis>& analyses,
                               const Analysis* loopback = nullptr);

// The verdict over everything: each file's own (named when there are several, its pilot judged by
// the player's clock when the recorder's offset is known), then the separation floor and the
// tones that came out on the wrong channel or cannot be told.
Verdict overall_verdict(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome);
