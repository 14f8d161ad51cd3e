// The proof of performance as one self-contained HTML page an engineer can file or send: no
// scripts, no files beside it, the pictures as inline SVG, laid out to print on A4 and Letter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dsp/spectrum.h"
#include "analysis/proof/proof.h"
#include "analysis/stretches/played_check.h"
#include "analysis/verdict.h"
#include "reading/played_set.h"
#include "reading/recording_facts.h"

namespace mpxcheck {

// A recording measured, as named on the command line, and what identifies it.
struct PageRecording {
  std::string name;
  RecordingFacts facts;
};

struct ProofPage {
  // The header's rows, in order (Station, Frequency, Site, Equipment, Engineer, ...).
  std::vector<std::pair<std::string, std::string>> info;
  const Proof* proof = nullptr;
  ProofLimits limits;
  std::optional<double> min_separation_db;
  std::vector<PageRecording> recordings;  // the files measured, in the order given
  double full_deviation_khz = 75;         // the deviation digital full scale stood for
  // The pilot injection full scale was set from (--calibrate-pilot), when it was: the pilot is
  // then the reference, not judged.
  std::optional<double> calibrated_pilot_percent;
  std::string correction_text;        // the correction lines of the text report
  std::optional<PlayedSet> manifest;  // the played set, with its files' SHA-256
  // Why the analysis did not take the manifest as what was played (written after the recording,
  // not matching it); empty when it did.
  std::optional<std::string> manifest_not_used;
  std::vector<std::string> warnings;  // the analysis' warnings, as the text report gives them
  // The recorder's clock against the player's: the pilot is judged by the player's clock.
  std::optional<ClockOffset> clock;
  Spectrum reference_spectrum;  // of the decoded reference tone; empty: not drawn
  double reference_tone_hz = 0;
  std::string version;      // "mpxcheck 1.0.0"
  std::string written_utc;  // when the page was made
  Verdict verdict;
};

std::string render_proof_html(const ProofPage& page);

}  // namespace mpxcheck
