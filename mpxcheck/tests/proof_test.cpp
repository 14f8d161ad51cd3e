// A proof of performance over mpxset's proof set: its pilot-only file held against the tests' model
// of the generator's pilot; the set played through the numpy chain models (stereo_chain.py proof),
// whose figures the model gives in closed form, recorded as one file; and mpxtone's own files
// joined into one recording unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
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
// A level ratio the model puts beyond this (a perfect decode, held at the 200 dB ceiling) is not
// the recording's: its 24-bit dither, some 190 dB below a 90 % tone in the decoded band, sets
// what is measured; such a figure must only lie beyond it too.
constexpr double dither_floor_db = 120.0;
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

void expect_db_near(const Json& object, const char* key, double expected_db, double limit_db) {
  if (expected_db > dither_floor_db) {
    EXPECT_GT(number_at(object, key), dither_floor_db) << key;
  } else {
    EXPECT_NEAR(number_at(object, key), expected_db, limit_db) << key;
  }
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

// A failure the verdict must name: its start and its end (the figure between them may differ in
// its last digit).
struct NamedFailure {
  std::string starts;
  std::string ends;
};

// One chain model: the options of stereo_chain.py proof, limits it fails, and how.
struct ChainCase {
  const char* what;
  std::vector<std::string> chain;
  std::vector<std::string> limits;
  std::vector<NamedFailure> failures;
};

void expect_failures(const Json& report, const std::vector<NamedFailure>& expected) {
  EXPECT_EQ(report.at("verdict"), expected.empty() ? "pass" : "fail");
  const Json& failures = report.at("failures");
  EXPECT_EQ(failures.size(), expected.size()) << failures.dump();
  for (const NamedFailure& failure : expected) {
    const bool found = std::any_of(failures.begin(), failures.end(), [&](const Json& text) {
      const std::string s = text.get<std::string>();
      return s.starts_with(failure.starts) && s.ends_with(failure.ends);
    });
    EXPECT_TRUE(found) << failure.starts << "..." << failure.ends << " in " << failures.dump();
  }
}

TEST_F(Proof, ChainModelsGiveTheirFiguresInClosedForm) {
  const ChainCase cases[] = {
      // The response rises by 0.2 dB an octave above 1 kHz and falls below it (-0.86 dB at 50 Hz,
      // +0.78 dB at 15 kHz: the 90 % tones stay within full scale beside the pilot).
      {"tilt",
       {"--tilt-db-per-octave", "0.2"},
       {"--response-tolerance", "0.5"},
       {{"left response -0.8", " dB at 50 Hz outside \u00b10.50 dB"},
        {"right response -0.8", " dB at 50 Hz outside \u00b10.50 dB"},
        {"left response -0.6", " dB at 100 Hz outside \u00b10.50 dB"},
        {"right response -0.6", " dB at 100 Hz outside \u00b10.50 dB"},
        {"left response +0.6", " dB at 10000 Hz outside \u00b10.50 dB"},
        {"right response +0.6", " dB at 10000 Hz outside \u00b10.50 dB"},
        {"left response +0.7", " dB at 15000 Hz outside \u00b10.50 dB"},
        {"right response +0.7", " dB at 15000 Hz outside \u00b10.50 dB"}}},
      // y = x + 0.01 x² + 0.005 x³ on each audio channel before the coder.
      {"non-linearity",
       {"--a2", "0.01", "--a3", "0.005"},
       {"--max-thd-n", "0.4"},
       {{"left THD+N 0.45", " % at 50 Hz above 0.4 %"},
        {"right THD+N 0.45", " % at 50 Hz above 0.4 %"},
        {"left THD+N 0.45", " % at 100 Hz above 0.4 %"},
        {"right THD+N 0.45", " % at 100 Hz above 0.4 %"},
        {"left THD+N 0.45", " % at 400 Hz above 0.4 %"},
        {"right THD+N 0.45", " % at 400 Hz above 0.4 %"},
        {"left THD+N 0.45", " % at 1000 Hz above 0.4 %"},
        {"right THD+N 0.45", " % at 1000 Hz above 0.4 %"},
        {"left THD+N 0.45", " % at 5000 Hz above 0.4 %"},
        {"right THD+N 0.45", " % at 5000 Hz above 0.4 %"}}},
      // White noise of 3e-4 RMS (-70 dB of 100 %) in each channel from 0 to 15 kHz.
      {"noise",
       {"--noise-rms", "3e-4"},
       {"--min-snr", "75"},
       {{"S/N left 73.", " dB below 75 dB"}, {"S/N right 73.", " dB below 75 dB"}}},
      // 0.5 % of the sum signal on the subcarrier: crosstalk main into sub of 46 dB.
      {"sum leaking into the subband",
       {"--leak", "0.005"},
       {"--min-crosstalk", "50"},
       {{"crosstalk main into sub 46.", " dB below 50 dB"}}},
      // The same leak turned by 60° against the subcarrier: a decoder outputs cos 60° of it,
      // 52.0 dB; the sidebands' whole size (46.0 dB) is no decoder's output.
      {"sum leaking at 60 degrees",
       {"--leak", "0.005", "--leak-phase-deg", "60"},
       {"--min-crosstalk", "50"},
       {}},
      // 1 % in quadrature: no decoder outputs any of it (separation stays at the dither's floor);
      // it shows only as the quadrature figure, 40.0 dB, which no limit judges.
      {"sum leaking in quadrature",
       {"--leak", "0.01", "--leak-phase-deg", "90"},
       {"--min-crosstalk", "45"},
       {}},
      // 1.5 % of the 38 kHz carrier left: beyond the built-in limit of 1 %.
      {"carrier left unsuppressed",
       {"--residue", "0.015"},
       {},
       {{"residual 38 kHz carrier 1.5", " % not below 1 %"}}},
      // A pilot of 10.9 %, beyond the 10 % a station is held to, with the chain's noise: the
      // pilot-only file is the noise's stretch at any pilot level.
      {"pilot too high",
       {"--pilot-percent", "10.9", "--noise-rms", "3e-5"},
       {},
       {{"pilot injection 10.900 %", " outside 8 % to 10 %"}}},
      // The same with 1.5 % of the 38 kHz carrier left, which no decoder outputs: the carrier's
      // skirt in the composite's spectrum is no tone, and the noise is still measured.
      {"pilot too high and carrier left unsuppressed",
       {"--pilot-percent", "10.9", "--residue", "0.015", "--noise-rms", "3e-5"},
       {},
       {{"pilot injection 10.900 %", " outside 8 % to 10 %"},
        {"residual 38 kHz carrier 1.5", " % not below 1 %"}}},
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
    // Within the built-in limits unless the case says otherwise; then against its own limits.
    const Json report = check();
    expect_failures(report, c.limits.empty() ? c.failures : std::vector<NamedFailure>{});
    if (!c.limits.empty()) expect_failures(check(c.limits), c.failures);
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
      if (const Json* separation = member(figures, "separation_db")) {
        expect_db_near(*point, left ? "left_to_right_separation_db" : "right_to_left_separation_db",
                       separation->get<double>(), crosstalk_limit_db);
      }
    }
    // The decoded figure follows the leak's part in phase with the subcarrier, the quadrature
    // figure the rest.
    for (const char* key : {"crosstalk_main_to_sub_db", "crosstalk_main_to_sub_quadrature_db"}) {
      if (const Json* crosstalk = member(expected, key)) {
        expect_db_near(*proof, key, crosstalk->get<double>(), crosstalk_limit_db);
      }
    }
    if (const Json* residue = member(expected, "subcarrier_residue_percent")) {
      EXPECT_NEAR(number_at(*proof, "subcarrier_residue_percent"), residue->get<double>(), 0.001);
      EXPECT_NEAR(number_at(*proof, "subcarrier_suppression_db"),
                  expected.at("subcarrier_suppression_db").get<double>(), 0.01);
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

TEST_F(Proof, WithoutThePilotOnlyFileNoiseIsNotMeasured) {
  std::vector<std::string> command = {python_exe, stereo_chain_script(), "join", "--out",
                                      (set_folder() / "rec.wav").string()};
  for (const std::string& file : set_files()) {
    if (!file.ends_with("MPX_M1000Hz000dBd24bit.wav")) command.push_back(file);
  }
  const RunResult joined = run(command);
  ASSERT_EQ(joined.exit_status, 0) << joined.err;
  // The manifest names the proof set: the proof is made, its noise left empty, never taken from
  // the silence between the files.
  const Json report = check({"--min-snr", "60"});
  const Json& noise = report.at("proof").at("noise");
  for (const auto& [key, value] : noise.items()) EXPECT_TRUE(value.is_null()) << key;
  expect_failures(report, {{"S/N not measured (no pilot-only stretch)", "against 60 dB"}});
  const RunResult text = run({mpxcheck_exe, (set_folder() / "rec.wav").string()});
  EXPECT_NE(text.out.find("\nnoise: not measured (no pilot-only stretch"), std::string::npos)
      << text.out;
}

// A set played without silence between its files is one stretch, cut at the files' lengths from
// the manifest: its pilot-only file is still found for the noise, at its own start.
TEST_F(Proof, GaplessSetStillHasItsNoise) {
  mpx::testing::ScratchDir folder(proof_scratch_bytes);
  const auto run_here = [&](const std::vector<std::string>& command) {
    return mpx::testing::run_process(command, "", folder.path(),
                                     {.file_size_limit_bytes = proof_file_limit_bytes});
  };
  const RunResult made = run_here({mpxset_exe, "--set", "proof", "-d", "gapless", "--lead-in", "0",
                                   "-t", "3", "--lead-out", "0", "-q"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  const Json manifest = Json::parse(read_file(folder.path() / "gapless" / "set.json"));
  std::vector<std::string> command = {python_exe, stereo_chain_script(), "join", "--out",
                                      (folder.path() / "gapless" / "rec.wav").string()};
  double pilot_only_start_s = -1;
  double at_s = 0;  // each file is its 3 s tone
  for (const Json& entry : manifest.at("files")) {
    const std::string file = entry.at("file").get<std::string>();
    if (file == "MPX_M1000Hz000dBd24bit.wav") pilot_only_start_s = at_s;
    command.push_back((folder.path() / "gapless" / file).string());
    at_s += 3.0;
  }
  ASSERT_GE(pilot_only_start_s, 0.0) << "no pilot-only file in the set";
  const RunResult joined = run_here(command);
  ASSERT_EQ(joined.exit_status, 0) << joined.err;
  const RunResult checked =
      run_here({mpxcheck_exe, (folder.path() / "gapless" / "rec.wav").string(), "--json"});
  ASSERT_EQ(checked.exit_status, 0) << checked.err;
  const Json report = Json::parse(checked.out);
  const Json& proof = report.at("proof");
  EXPECT_EQ(proof.at("points").size(), 7u);
  const Json& noise = proof.at("noise");
  EXPECT_EQ(noise.at("start_s").get<double>(), pilot_only_start_s);
  EXPECT_EQ(noise.at("file"), "rec.wav");
  for (const char* key : {"left_snr_db", "right_snr_db", "mono_snr_db"}) {
    EXPECT_GT(number_at(noise, key), 120.0) << key;
  }
}

// --calibrate-pilot: full scale set so that the coder's pilot reads its known injection undoes
// a recorder that records low, and takes the pilot as the reference instead of judging it.
TEST_F(Proof, PilotCalibrationUndoesTheRecordersLevel) {
  const fs::path recording = set_folder() / "rec.wav";
  const auto measured = [&](const std::vector<std::string>& model,
                            const std::vector<std::string>& options) {
    std::vector<std::string> command = {python_exe,
                                        stereo_chain_script(),
                                        "proof",
                                        "--manifest",
                                        (set_folder() / "set.json").string(),
                                        "--out",
                                        recording.string(),
                                        "--noise-rms",
                                        "2e-5"};
    command.insert(command.end(), model.begin(), model.end());
    const RunResult played = run(command);
    EXPECT_EQ(played.exit_status, 0) << played.err;
    std::vector<std::string> check = {mpxcheck_exe, recording.string(), "--json"};
    check.insert(check.end(), options.begin(), options.end());
    const RunResult checked = run(check);
    EXPECT_LE(checked.exit_status, 1) << checked.err;
    return Json::parse(checked.out);
  };
  // The chain recorded at its right level, full scale = 75 kHz.
  const Json right = measured({}, {});
  const double right_snr_db = number_at(right.at("proof").at("noise"), "left_snr_db");
  const struct {
    const char* what;
    std::vector<std::string> model;    // after the proof model's own options
    std::vector<std::string> options;  // mpxcheck's
    double snr_off_db;                 // the left S/N against the right level's, within 0.02 dB
    double full_deviation_khz;         // what full scale was set to; 0: not calibrated
    bool injection_fails;
  } cases[] = {
      // 3 % low and calibrated on the coder's 9 %: every figure as at the right level.
      {"recorder 3 % low, calibrated",
       {"--recorder-gain", "0.97"},
       {"--calibrate-pilot", "9"},
       0.0,
       75.0 / 0.97,
       false},
      // Not calibrated, the noise reads 0.26 dB better than the chain is (and the pilot 8.73 %).
      {"recorder 3 % low, not calibrated",
       {"--recorder-gain", "0.97"},
       {},
       -20 * std::log10(0.97),
       0,
       false},
      // A coder set to 12 % of pilot: the reference when calibrated on it, not judged.
      {"pilot at 12 %, calibrated on it",
       {"--pilot-percent", "12"},
       {"--calibrate-pilot", "12"},
       0.0,
       75.0,
       false},
      // Not calibrated, 12 % is outside 8 to 10 %.
      {"pilot at 12 %, not calibrated", {"--pilot-percent", "12"}, {}, 0.0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Json report = measured(c.model, c.options);
    EXPECT_NEAR(number_at(report.at("proof").at("noise"), "left_snr_db"),
                right_snr_db + c.snr_off_db, 0.02);
    const Json& calibration = report.at("pilot_calibration");
    if (c.full_deviation_khz > 0) {
      EXPECT_NEAR(calibration.at("full_deviation_khz").get<double>(), c.full_deviation_khz, 0.01);
      EXPECT_NEAR(number_at(report, "pilot_injection_percent"),
                  calibration.at("pilot_injection_percent").get<double>(), 1e-9);
    } else {
      EXPECT_TRUE(calibration.is_null());
    }
    bool injection_failed = false;
    for (const Json& failure : report.at("failures")) {
      injection_failed |= failure.get<std::string>().starts_with("pilot injection");
    }
    EXPECT_EQ(injection_failed, c.injection_fails) << report.at("failures");
  }
  // Nothing to calibrate from: the recording's name and why, and no report.
  const fs::path no_pilot = scratch_->path() / "no_pilot.wav";
  const RunResult made =
      run({python_exe, make_mpx_script, "--out", no_pilot.string(), "--pilot-level", "0"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  // (--channel 1: without it the search for the composite channel refuses the file first.)
  const RunResult refused =
      run({mpxcheck_exe, no_pilot.string(), "--channel", "1", "--calibrate-pilot", "9"});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "mpxcheck: error: " + no_pilot.string() +
                             ": --calibrate-pilot: no 19 kHz pilot found to calibrate from\n");
}

// The page of the proof: one file with nothing outside it, and a real browser prints it.
TEST_F(Proof, ReportPageStandsAloneAndPrints) {
  std::vector<std::string> command = {python_exe, stereo_chain_script(), "join", "--out",
                                      (set_folder() / "rec.wav").string()};
  for (const std::string& file : set_files()) command.push_back(file);
  ASSERT_EQ(run(command).exit_status, 0);
  const fs::path page = scratch_->path() / "proof.html";
  const RunResult checked = run({mpxcheck_exe, (set_folder() / "rec.wav").string(), "--report",
                                 page.string(), "--max-thd-n", "0.005", "--report-info",
                                 "Station=Radio <One>", "--report-info", "Engineer=A. Person"});
  EXPECT_EQ(checked.exit_status, 1) << checked.err;  // THD+N above 0.005 % at 10 and 15 kHz
  const std::string html = read_file(page);
  // A page to file: the header rows in order and escaped, a line to sign, the recording's own
  // size and digest, each figure's limit beside it.
  const std::size_t station =
      html.find("<th class=\"text\">Station</th><td class=\"text\">Radio &lt;One&gt;</td>");
  const std::size_t engineer =
      html.find("<th class=\"text\">Engineer</th><td class=\"text\">A. Person</td>");
  ASSERT_NE(station, std::string::npos);
  ASSERT_NE(engineer, std::string::npos);
  EXPECT_LT(station, engineer);
  EXPECT_NE(html.find("Signature:"), std::string::npos);
  const std::string recording = read_file(set_folder() / "rec.wav");
  EXPECT_NE(html.find(mpx::testing::sha256_hex(recording)), std::string::npos);
  EXPECT_NE(html.find("<td>" + std::to_string(recording.size()) + "</td>"), std::string::npos);
  EXPECT_NE(html.find("left THD+N<br>\u2264 0.005 %"), std::string::npos);
  EXPECT_NE(html.find("19000 \u00b1 2 Hz"), std::string::npos);
  // Left and right drawn apart: dots and open squares, in the response chart at each of the
  // set's seven frequencies.
  const std::string response =
      html.substr(html.find("<svg"), html.find("</svg>") - html.find("<svg"));
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = response.find(what); at != std::string::npos;
         at = response.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_GE(count("<circle"), 7u);
  EXPECT_GE(count("fill=\"none\" stroke=\"#c05000\" stroke-width=\"1.2\""), 7u);
  // The reference tone's spectrum stops at the top of the audio band: no point of its trace lies
  // right of the 15 kHz mark, so the 19 kHz pilot is never drawn.
  const std::size_t spectrum = html.find("Decoded reference tone");
  ASSERT_NE(spectrum, std::string::npos);
  const std::size_t mark = html.find(">15 kHz</text>", spectrum);
  ASSERT_NE(mark, std::string::npos);
  const std::size_t mark_x = html.rfind("<text x=\"", mark) + std::string("<text x=\"").size();
  const double band_top_x = std::stod(html.substr(mark_x)) + 4;  // the label ends 4 px before it
  const std::size_t points = html.find("<polyline points=\"", mark);
  ASSERT_NE(points, std::string::npos);
  const std::string trace = html.substr(points + 18, html.find('"', points + 18) - (points + 18));
  double rightmost_x = 0;
  for (std::size_t at = 0; at < trace.size();) {
    rightmost_x = std::max(rightmost_x, std::stod(trace.substr(at)));
    at = trace.find(' ', at);
    if (at == std::string::npos) break;
    ++at;
  }
  EXPECT_GT(rightmost_x, 0.0);
  EXPECT_LE(rightmost_x, band_top_x);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html.substr(0, 80);
  EXPECT_TRUE(html.ends_with("</html>\n"));
  // Self-contained: no script, nothing loaded from elsewhere.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // The parts of the page: the table's limits marked, the plots inline, the set's digests.
  EXPECT_NE(html.find("@page"), std::string::npos);
  EXPECT_NE(html.find("\u2713"), std::string::npos);  // within its limit
  EXPECT_NE(html.find("\u2717"), std::string::npos);  // outside it
  std::size_t svgs = 0;
  for (std::size_t at = html.find("<svg"); at != std::string::npos;
       at = html.find("<svg", at + 1)) {
    ++svgs;
  }
  EXPECT_EQ(svgs, 4u);  // response, THD+N, separation, the reference tone's spectrum
  EXPECT_NE(html.find("class=\"fail\">0.01"), std::string::npos);
  const Json manifest = Json::parse(read_file(set_folder() / "set.json"));
  for (const Json& entry : manifest.at("files")) {
    EXPECT_NE(html.find(entry.at("sha256").get<std::string>()), std::string::npos);
  }
  const std::string chromium = MPXCHECK_CHROMIUM;
  if (chromium.empty()) GTEST_SKIP() << "no chromium: the page is not printed in a browser";
  const fs::path pdf = scratch_->path() / "proof.pdf";
  const RunResult printed =
      run({chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
           "--print-to-pdf=" + pdf.string(), "file://" + page.string()});
  EXPECT_EQ(printed.exit_status, 0) << printed.err;
  const std::string document = read_file(pdf);
  EXPECT_TRUE(document.starts_with("%PDF-")) << document.substr(0, 16);
  EXPECT_GT(document.size(), 10000u);
}

// The mark ("pass", "fail" or "none") of the figure in the row whose first cell is `label`.
std::string mark_of(const std::string& html, const std::string& label) {
  const std::size_t row = html.find("<td class=\"text\">" + label + "</td>");
  if (row == std::string::npos) return "no row \"" + label + "\"";
  const std::size_t cell = html.find("<td class=\"", row + label.size() + 20);
  const std::size_t start = cell + std::string("<td class=\"").size();
  return html.substr(start, html.find('"', start) - start);
}

// The page marks each figure as the verdict judges it, and says which set was played.
TEST_F(Proof, PageMarksWhatTheVerdictJudges) {
  const struct {
    const char* what;
    std::vector<std::string> recording;  // the model's command after stereo_chain.py
    bool recorded_long_ago;              // the recording's time set before the manifest's
    std::vector<std::string> failures;   // the verdict's, in order
    std::vector<std::pair<std::string, std::string>> marks;  // row label, its mark
    std::vector<std::string> shown;                          // on the page
    std::vector<std::string> not_shown;
  } cases[] = {
      // The recorder's clock 140 ppm fast reads the pilot 2.66 Hz low: judged, and marked, by
      // the player's clock, with the offset stated.
      {"recorder clock 140 ppm fast",
       {"pass", "--clock-ppm", "140", "--noise", "0"},
       false,
       {},
       {{"pilot frequency as recorded", "none"},
        {"pilot frequency by the player's clock (recorder clock +140.0 ppm)", "pass"}},
       {"Played set ("},
       {"<td class=\"fail\""}},
      // 0.99995 % of 38 kHz carrier prints, and fails, as 1.000 %: the page marks it so.
      {"carrier residue a hair below 1 %",
       {"proof", "--residue", "0.0099995"},
       false,
       {"residual 38 kHz carrier 1.000 % not below 1 %"},
       {{"38 kHz residue", "fail"}, {"pilot frequency", "pass"}},
       {"Played set ("},
       {}},
      // A set.json written after the recording is not what was played: its digests are not
      // listed as the played set's, and the warning is on the page.
      {"manifest written after the recording",
       {"proof"},
       true,
       {},
       {{"38 kHz residue", "pass"}},
       {"not taken as the played set: it was written after the recording", "Warnings:"},
       {"Played set ("}},
  };
  const fs::path recording = set_folder() / "rec.wav";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> command = {python_exe, stereo_chain_script()};
    command.insert(command.end(), c.recording.begin(), c.recording.end());
    if (c.recording.front() == "proof") {
      command.insert(command.end(), {"--manifest", (set_folder() / "set.json").string()});
    }
    command.insert(command.end(), {"--out", recording.string()});
    if (c.recording.front() == "pass") {
      for (const std::string& file : set_files()) command.push_back(file);
    }
    const RunResult played = run(command);
    ASSERT_EQ(played.exit_status, 0) << played.err;
    if (c.recorded_long_ago) {
      fs::last_write_time(recording,
                          fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
    const fs::path page = scratch_->path() / "marks.html";
    const RunResult checked =
        run({mpxcheck_exe, recording.string(), "--json", "--report", page.string()});
    ASSERT_EQ(checked.exit_status, c.failures.empty() ? 0 : 1) << checked.err;
    const Json report = Json::parse(checked.out);
    EXPECT_EQ(report.at("failures"), Json(c.failures));
    const std::string html = read_file(page);
    EXPECT_NE(html.find(c.failures.empty() ? "Verdict: <span class=\"pass\">pass"
                                           : "Verdict: <span class=\"fail\">fail"),
              std::string::npos);
    for (const auto& [label, mark] : c.marks) EXPECT_EQ(mark_of(html, label), mark) << label;
    for (const std::string& text : c.shown) EXPECT_NE(html.find(text), std::string::npos) << text;
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(html.find(text), std::string::npos) << text;
    }
  }
}

// A page name of 250 bytes, near the file systems' limit of 255: the temporary file it is
// written through first must not need a longer name.
TEST_F(Proof, PageWithALongNameIsWritten) {
  const fs::path input = set_folder() / "MPX_L1000Hz090dBd24bit.wav";
  const fs::path folder = scratch_->path() / "pages";
  fs::create_directory(folder);
  const fs::path page = folder / (std::string(245, 'p') + ".html");
  const RunResult checked = run({mpxcheck_exe, input.string(), "--report", page.string()});
  EXPECT_NE(checked.exit_status, 2) << checked.err;
  EXPECT_TRUE(read_file(page).starts_with("<!DOCTYPE html>"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST_F(Proof, ReportThatWouldOverwriteAnInputIsRefused) {
  const fs::path input = set_folder() / "MPX_L1000Hz090dBd24bit.wav";
  const std::string before = read_file(input);
  const RunResult refused = run({mpxcheck_exe, input.string(), "--report", input.string()});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.err.find("is an input file; the page would overwrite it"), std::string::npos)
      << refused.err;
  EXPECT_EQ(read_file(input), before);
}

}  // namespace

}  // namespace mpxcheck
