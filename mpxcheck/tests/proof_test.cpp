// A proof of performance over mpxset's proof set: its pilot-only file held against the tests' model
// of the generator's pilot; the set played through the numpy chain models (stereo_chain.py proof),
// whose figures the model gives in closed form, recorded as one file; and mpxtone's own files
// joined into one recording unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chain_model.h"

namespace mpxcheck {

namespace {

namespace fs = std::filesystem;

// Tolerances the figures must meet against the models.
constexpr double response_limit_db = 0.05;
constexpr double thd_n_relative_limit = 0.05;  // of the figure
constexpr double thd_n_absolute_limit_percent = 0.001;
constexpr double snr_limit_db = 0.3;
constexpr double crosstalk_limit_db = 1.0;
// One set, one recording at a time: the set's 17 files of 3 s (about 60 MB) and a recording of
// 51 s (29 MB) in a tmpfs of this size, no file of a program beyond the file limit.
constexpr std::size_t proof_scratch_bytes = 192u << 20;
constexpr std::uint64_t proof_file_limit_bytes = 48u << 20;

class Proof : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (python_exe.empty() || mpxset_exe.empty()) return;
    scratch_ = std::make_unique<mpx::testing::ScratchDir>(proof_scratch_bytes);
    const RunResult made = run({mpxset_exe, "--set", "proof", "-d", "set", "--lead-in", "1", "-t",
                                "2", "--lead-out", "0", "--phase", "0", "--amplitude", "1", "-q"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy";
    if (mpxset_exe.empty()) GTEST_SKIP() << "mpxset not built";
    ASSERT_TRUE(scratch_);
  }

  static RunResult run(const std::vector<std::string>& command) {
    return mpx::testing::run_process(command, "", scratch_->path(),
                                     {.file_size_limit_bytes = proof_file_limit_bytes});
  }
  static fs::path set_folder() { return scratch_->path() / "set"; }

  // The set's files in playing order, as its manifest lists them.
  static std::vector<std::string> set_files() {
    const Json manifest = Json::parse(read_file(set_folder() / "set.json"));
    std::vector<std::string> files;
    for (const Json& entry : manifest.at("files")) {
      files.push_back((set_folder() / entry.at("file").get<std::string>()).string());
    }
    return files;
  }

  // mpxcheck's JSON on the recording in the set's folder (its set.json beside it).
  static Json check(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = {mpxcheck_exe, (set_folder() / "rec.wav").string(),
                                        "--json"};
    command.insert(command.end(), extra.begin(), extra.end());
    const RunResult checked = run(command);
    EXPECT_TRUE(checked.exit_status == 0 || checked.exit_status == 1) << checked.err;
    const Json report = Json::parse(checked.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << checked.out;
    return report;
  }

  static std::unique_ptr<mpx::testing::ScratchDir> scratch_;
};

std::unique_ptr<mpx::testing::ScratchDir> Proof::scratch_;

// The proof's point at `frequency_hz`.
const Json* point_at(const Json& proof, double frequency_hz) {
  for (const Json& point : proof.at("points")) {
    if (std::abs(point.at("frequency_hz").get<double>() - frequency_hz) < 0.01) return &point;
  }
  ADD_FAILURE() << "no point at " << frequency_hz << " Hz";
  return nullptr;
}

void expect_thd_near(const Json& point, const char* key, double expected_ratio) {
  const double expected = 100.0 * expected_ratio;
  const double limit = std::max(thd_n_relative_limit * expected, thd_n_absolute_limit_percent);
  EXPECT_NEAR(number_at(point, key), expected, limit) << key;
}

TEST_F(Proof, PilotOnlyFileIsThePilotAndTheDither) {
  const RunResult fitted = run({python_exe, stereo_chain_script(), "pilot-residue", "--lead-in",
                                "1", (set_folder() / "MPX_M1000Hz000dBd24bit.wav").string()});
  ASSERT_EQ(fitted.exit_status, 0) << fitted.err;
  const Json residue = Json::parse(fitted.out);
  // The generator's 9 % pilot at 0°, for the 2 s of the file's tone.
  EXPECT_NEAR(number_at(residue, "pilot_percent"), 9.0, 1e-4);
  EXPECT_NEAR(number_at(residue, "pilot_phase_deg"), 0.0, 1e-3);
  EXPECT_NEAR(number_at(residue, "signal_seconds"), 2.0, 1e-3);
  // What is left is triangular dither of ±1 LSB with its rounding: 0.5 LSB RMS, never beyond
  // 2 LSB, no mean; the sum channel holds the dither alone; the lead-in is digital silence.
  EXPECT_NEAR(number_at(residue, "residue_rms_lsb"), 0.5, 0.03);
  EXPECT_LE(number_at(residue, "residue_max_lsb"), 2.0);
  EXPECT_NEAR(number_at(residue, "residue_mean_lsb"), 0.0, 0.02);
  EXPECT_LE(number_at(residue, "sum_max_lsb"), 1.0);
  EXPECT_EQ(number_at(residue, "outside_max_lsb"), 0.0);
}

// One chain model: the options of stereo_chain.py proof.
struct ChainCase {
  const char* what;
  std::vector<std::string> chain;
};

TEST_F(Proof, ChainModelsGiveTheirFiguresInClosedForm) {
  const ChainCase cases[] = {
      // The response rises by 0.2 dB an octave above 1 kHz and falls below it (-0.86 dB at 50 Hz,
      // +0.78 dB at 15 kHz: the 90 % tones stay within full scale beside the pilot).
      {"tilt", {"--tilt-db-per-octave", "0.2"}},
      // y = x + 0.01 x² + 0.005 x³ on each audio channel before the coder.
      {"non-linearity", {"--a2", "0.01", "--a3", "0.005"}},
      // White noise of 3e-4 RMS (-70 dB of 100 %) in each channel from 0 to 15 kHz.
      {"noise", {"--noise-rms", "3e-4"}},
      // 0.5 % of the sum signal on the subcarrier: crosstalk main into sub of 46 dB.
      {"sum leaking into the subband", {"--leak", "0.005"}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> command = {python_exe,
                                        stereo_chain_script(),
                                        "proof",
                                        "--manifest",
                                        (set_folder() / "set.json").string(),
                                        "--out",
                                        (set_folder() / "rec.wav").string()};
    command.insert(command.end(), c.chain.begin(), c.chain.end());
    const RunResult played = run(command);
    ASSERT_EQ(played.exit_status, 0) << played.err;
    const Json expected = Json::parse(played.out);
    const Json report = check();
    const Json* proof = member(report, "proof");
    ASSERT_TRUE(proof != nullptr && proof->is_object()) << report.dump();
    EXPECT_EQ(number_at(*proof, "reference_hz"), 1000.0);
    for (const Json& figures : expected.at("points")) {
      const double hz = figures.at("frequency_hz").get<double>();
      SCOPED_TRACE(std::to_string(hz) + " Hz " + figures.at("mode").get<std::string>());
      const Json* point = point_at(*proof, hz);
      if (point == nullptr) continue;
      const bool left = figures.at("mode") == "L";
      EXPECT_NEAR(number_at(*point, left ? "left_response_db" : "right_response_db"),
                  figures.at("response_db").get<double>(), response_limit_db);
      expect_thd_near(*point, left ? "left_thd_n_percent" : "right_thd_n_percent",
                      figures.at("thd_n").get<double>());
      expect_thd_near(*point, left ? "left_thd_percent" : "right_thd_percent",
                      figures.at("thd").get<double>());
      if (const Json* separation = member(expected, "separation_db")) {
        EXPECT_NEAR(
            number_at(*point, left ? "left_to_right_separation_db" : "right_to_left_separation_db"),
            separation->get<double>(), crosstalk_limit_db);
      }
    }
    if (const Json* crosstalk = member(expected, "crosstalk_main_to_sub_db")) {
      EXPECT_NEAR(number_at(*proof, "crosstalk_main_to_sub_db"), crosstalk->get<double>(),
                  crosstalk_limit_db);
    }
    const Json& noise = expected.at("noise");
    if (!noise.is_null()) {
      const Json& measured = proof->at("noise");
      for (const char* side : {"left", "right"}) {
        EXPECT_NEAR(number_at(measured, (std::string(side) + "_snr_db").c_str()),
                    noise.at("snr_db").get<double>(), snr_limit_db);
        EXPECT_NEAR(number_at(measured, (std::string(side) + "_snr_a_db").c_str()),
                    noise.at("snr_a_db").get<double>(), snr_limit_db);
      }
      EXPECT_NEAR(number_at(measured, "mono_snr_db"), noise.at("mono_snr_db").get<double>(),
                  snr_limit_db);
      EXPECT_NEAR(number_at(measured, "mono_snr_a_db"), noise.at("mono_snr_a_db").get<double>(),
                  snr_limit_db);
    }
  }
}

TEST_F(Proof, MpxtonesOwnSetIsCleanAndWithinItsLimits) {
  std::vector<std::string> command = {python_exe, stereo_chain_script(), "join", "--out",
                                      (set_folder() / "rec.wav").string()};
  for (const std::string& file : set_files()) command.push_back(file);
  const RunResult joined = run(command);
  ASSERT_EQ(joined.exit_status, 0) << joined.err;
  const Json report = check();
  EXPECT_EQ(report.at("verdict"), "pass") << report.at("failures").dump();
  const Json& proof = report.at("proof");
  ASSERT_EQ(proof.at("points").size(), 7u);
  for (const Json& point : proof.at("points")) {
    SCOPED_TRACE(point.dump());
    for (const char* key : {"left_response_db", "right_response_db"}) {
      EXPECT_LT(std::abs(number_at(point, key)), 0.005) << key;  // prints as 0.00 dB
    }
    for (const char* key : {"left_to_right_separation_db", "right_to_left_separation_db"}) {
      EXPECT_GT(number_at(point, key), 100.0) << key;
    }
    // The generator's 2π of 6.2831854 turns each tone by 2π·f·1.5e-8 a second, and its one-second
    // blocks set the phase back each second: 0.012 % at 15 kHz, far above the dither's floor.
    for (const char* key : {"left_thd_n_percent", "right_thd_n_percent"}) {
      EXPECT_LT(number_at(point, key), 0.02) << key;
    }
  }
  EXPECT_GT(number_at(proof, "crosstalk_main_to_sub_db"), 100.0);
  EXPECT_GT(number_at(proof, "crosstalk_sub_to_main_db"), 100.0);
  EXPECT_NEAR(number_at(proof, "pilot_frequency_hz"), 19000.0, 0.01);
  EXPECT_NEAR(number_at(proof, "pilot_injection_percent"), 9.0, 0.01);
  EXPECT_GT(number_at(proof, "subcarrier_suppression_db"), 100.0);
  const Json& noise = proof.at("noise");
  for (const char* key : {"left_snr_db", "right_snr_db", "mono_snr_db"}) {
    EXPECT_GT(number_at(noise, key), 120.0) << key;
  }
}

}  // namespace

}  // namespace mpxcheck
