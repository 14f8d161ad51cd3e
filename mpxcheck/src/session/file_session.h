// The work on recordings given as files: each measured, the set aligned, a proof made when the
// recordings are one, and one verdict over everything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "analysis/verdict.h"
#include "reading/played_set.h"
#include "session/session_request.h"

namespace mpxcheck {

// What a run over files found out.
struct SessionOutcome {
  std::vector<Analysis> analyses;  // of the recordings, in the order given
  AlignmentOutcome alignment;
  std::optional<Proof> proof;
  Verdict verdict;
  // The played set's manifest for the proof's page (--report), with its files' digests; empty
  // when there is none or it cannot be read (the page says so).
  std::optional<PlayedSet> manifest;
  // The decoded spectrum of the one-sided tone nearest the proof's reference, for its page
  // (--report); empty when there is none. Or why it could not be had.
  Spectrum reference_spectrum;
  double reference_tone_hz = 0;
  std::optional<std::string> reference_spectrum_problem;
};

// Measures every recording (the loopback recording whole, the others in the part the request
// names), aligns them and judges them. Throws CheckError with the whole message (naming the file
// when one cannot be analysed) when the work cannot be done.
SessionOutcome run_file_session(const SessionRequest& request);

}  // namespace mpxcheck
