// The numpy model of a stereo chain, beside the test-file generator, and what the tests that use
// it share: numbers passed to it in full and read back from its JSON.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/alignment/correction.h"
#include "test_support.h"

namespace mpxcheck {

inline std::string stereo_chain_script() {
  return (std::filesystem::path(make_mpx_script).parent_path() / "stereo_chain.py").string();
}

// All 17 significant digits, so that a value survives the trip through text exactly.
inline std::string exact_number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The number at `key` of a JSON object; a test failure (and NaN) when it is missing or not one.
inline double number_at(const Json& node, const char* key) {
  const Json* found = member(node, key);
  const bool is_number = found != nullptr && found->is_number();
  EXPECT_TRUE(is_number) << key;
  return is_number ? found->get<double>() : std::nan("");
}

// What the model predicts a decoder makes of a Left tone at `tone_hz` that went through the chain
// (stereo_chain.py options `chain`) in files made with `trim`.
inline Json predict_chain(const std::vector<std::string>& chain, double tone_hz,
                          const SubcarrierTrim& trim, const ScratchDir& folder) {
  std::vector<std::string> arguments = {python_exe, stereo_chain_script(), "predict", "--tone-hz",
                                        exact_number_text(tone_hz)};
  arguments.insert(arguments.end(), chain.begin(), chain.end());
  arguments.insert(arguments.end(),
                   {"--phase-correction", exact_number_text(trim.phase_correction_rad),
                    "--amplitude-correction", exact_number_text(trim.amplitude_correction)});
  const RunResult run = run_program(arguments, folder);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return Json::parse(run.out);
}

}  // namespace mpxcheck
