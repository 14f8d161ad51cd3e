/*
 * Gathers the run's one verdict in a fixed order: each file's failures, then the alignment's, then
 * the proof's or a note that a proof limit had no proof. A file's failures are judged again by the
 * player's clock when the alignment knows the recorder's clock, so a pilot frequency that is off
 * only by the recorder's clock stops failing.
 */
#include "session/session_verdict.h"

#include <algorithm>

#include "session/proof_session.h"

namespace mpxcheck {

namespace {

// A file's own failures, its pilot judged by the player's clock when the recorder's offset is
// known: what that changes in the file's verdict.
std::vector<std::string> file_failures(const Analysis& analysis, const AlignmentOutcome& outcome,
                                       bool judge_pilot_injection) {
  std::vector<std::string> failures = analysis.verdict.failures;
  // Without the clock, a measured pilot frequency or the power measurement, the file's failures
  // stand as first judged.
  if (!outcome.clock || !analysis.multiplex || !analysis.multiplex->pilot_frequency_hz ||
      !analysis.mpx_power) {
    return failures;
  }
  MultiplexMeasurement corrected = *analysis.multiplex;
  corrected.pilot_frequency_hz = played_clock_hz(*corrected.pilot_frequency_hz, *outcome.clock);
  const double deviation_khz = analysis.full_deviation_khz;
  // Both judgements run without a power limit and on the same power, so they differ only where the
  // corrected pilot frequency changes the result; failures from the power limit appear in neither
  // list and stay.
  const std::vector<std::string> before =
      judge_multiplex(*analysis.multiplex, *analysis.mpx_power, std::nullopt, deviation_khz,
                      judge_pilot_injection)
          .failures;
  const std::vector<std::string> after =
      judge_multiplex(corrected, *analysis.mpx_power, std::nullopt, deviation_khz,
                      judge_pilot_injection)
          .failures;
  const auto in = [](const std::vector<std::string>& list, const std::string& failure) {
    return std::find(list.begin(), list.end(), failure) != list.end();
  };
  // A failure that goes away by the player's clock is dropped.
  std::erase_if(failures, [&](const std::string& failure) {
    return in(before, failure) && !in(after, failure);
  });
  for (const std::string& failure : after) {
    if (!in(before, failure)) failures.push_back(failure + " (by the player's clock)");
  }
  return failures;
}

}  // namespace

Verdict session_verdict(const SessionRequest& request, const std::vector<Analysis>& analyses,
                        const AlignmentOutcome& outcome, const std::optional<Proof>& proof) {
  Verdict verdict;
  for (const Analysis& analysis : analyses) {
    for (const std::string& failure :
         file_failures(analysis, outcome, !request.calibrate_pilot_percent)) {
      verdict.failures.push_back(analyses.size() > 1 ? analysis.file_name + ": " + failure
                                                     : failure);
    }
  }
  verdict.failures.insert(verdict.failures.end(), outcome.failures.begin(), outcome.failures.end());
  if (proof) {
    verdict.failures.insert(verdict.failures.end(), proof->failures.begin(), proof->failures.end());
  } else if (const std::optional<std::string> limit = proof_limit_given(request)) {
    verdict.failures.push_back("no proof of performance to hold " + *limit +
                               " to: the recording holds no tone in one channel");
  }
  return verdict;
}

}  // namespace mpxcheck
