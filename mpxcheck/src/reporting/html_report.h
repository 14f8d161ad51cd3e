// The proof of performance as one self-contained HTML page an engineer can file or send: no
// scripts, no files beside it, the pictures as inline SVG, laid out to print on A4 and Letter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dsp/spectrum.h"
#include "analysis/proof/proof.h"
#include "analysis/verdict.h"
#include "reading/played_set.h"

namespace mpxcheck {

struct ProofPage {
  const Proof* proof = nullptr;
  ProofLimits limits;
  std::optional<double> min_separation_db;
  std::vector<std::string> recordings;  // the files measured, as given
  std::string correction_text;          // the correction lines of the text report
  std::optional<PlayedSet> manifest;    // the played set, with its files' SHA-256
  Spectrum reference_spectrum;          // of the decoded reference tone; empty: not drawn
  double reference_tone_hz = 0;
  std::string version;      // "mpxcheck 1.0.0"
  std::string written_utc;  // when the page was made
  Verdict verdict;
};

std::string render_proof_html(const ProofPage& page);

}  // namespace mpxcheck
