// The alignment loop over all files given: their tones, the table, the Settings correction and
// the separation floor, with the played Settings found where the command line or the set says.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/correction.h"
#include "reading/played_settings.h"

struct Correction {
  std::size_t tone = 0;  // index of the reference tone
  PlayedSettings played;
  SubcarrierTrim trim;
  std::string settings_line;
  std::optional<double> best_separation_db;  // what the correction can at best reach there
};

// The trims that cancel the reference tone's subcarrier phase and gain error, built on `played`.
Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           const PlayedSettings& played);

struct AlignmentRequest {
  std::vector<std::string> input_paths;  // UTF-8, as given
  std::optional<double> reference_hz;
  std::optional<double> min_separation_db;
  std::optional<std::string> settings_path;
  std::optional<std::string> manifest_path;
};

struct AlignmentOutcome {
  std::vector<ToneStretch> tones;  // of all files, in order
  SeparationTable table;
  std::optional<Correction> correction;
  std::vector<std::string> failures;  // separations below the floor
};

// The played Settings come from --settings, else --manifest, else a set.json beside the reference
// tone's file, else the generator's defaults (0 rad, 1.0). Throws CheckError naming the Settings
// or manifest file when it cannot be used.
AlignmentOutcome run_alignment(const AlignmentRequest& request,
                               const std::vector<Analysis>& analyses);

// The verdict over everything: each file's own (named when there are several), then the
// separation floor.
Verdict overall_verdict(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome);
