// A proof of a stereo coder from its audio inputs: mpxset's audio set (proof-audio) fed to the
// numpy model of a coder (stereo_chain.py coder), whose figures the model gives in closed form,
// and its multiplex output recorded as one file beside the set's manifest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chain_model.h"

namespace mpxcheck {

namespace {

namespace fs = std::filesystem;

// Tolerances the figures must meet against the model.
constexpr double level_limit_db = 0.02;  // responses and input sensitivity
constexpr double thd_n_relative_limit = 0.05;
constexpr double separation_limit_db = 0.1;  // and crosstalk
constexpr double snr_limit_db = 0.3;
constexpr double pilot_limit_percent = 0.01;
// The set's 17 files of 3 s at 48 kHz (15 MB) and a recording of 51 s at 192 kHz (29 MB).
constexpr std::size_t scratch_bytes = 128u << 20;
constexpr std::uint64_t file_limit_bytes = 48u << 20;

class ProofAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (python_exe.empty() || mpxset_exe.empty()) return;
    scratch_ = std::make_unique<mpx::testing::ScratchDir>(scratch_bytes);
    const RunResult made = run({mpxset_exe, "--set", "proof-audio", "-d", "set", "--lead-in", "1",
                                "-t", "2", "--lead-out", "0", "-q"});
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
                                     {.file_size_limit_bytes = file_limit_bytes});
  }
  static fs::path set_folder() { return scratch_->path() / "set"; }
  static fs::path recording() { return set_folder() / "rec.wav"; }

  // The coder's multiplex output recorded beside the set's manifest; the model's own figures.
  static Json code(const std::vector<std::string>& coder) {
    std::vector<std::string> command = {python_exe,
                                        stereo_chain_script(),
                                        "coder",
                                        "--manifest",
                                        (set_folder() / "set.json").string(),
                                        "--out",
                                        recording().string()};
    command.insert(command.end(), coder.begin(), coder.end());
    const RunResult coded = run(command);
    EXPECT_EQ(coded.exit_status, 0) << coded.err;
    return Json::parse(coded.out, nullptr, false);
  }

  static std::unique_ptr<mpx::testing::ScratchDir> scratch_;
};

std::unique_ptr<mpx::testing::ScratchDir> ProofAudio::scratch_;

const Json* point_at(const Json& proof, double frequency_hz) {
  for (const Json& point : proof.at("points")) {
    if (std::abs(point.at("frequency_hz").get<double>() - frequency_hz) < 0.01) return &point;
  }
  ADD_FAILURE() << "no point at " << frequency_hz << " Hz";
  return nullptr;
}

// One coder: the model's options, mpxcheck's, and the response the model must show at 15 kHz
// (against 1 kHz, after mpxcheck's de-emphasis), worked out by hand to check the model itself.
struct CoderCase {
  const char* what;
  std::vector<std::string> coder;
  std::vector<std::string> options;
  double response_15k_db;
};

TEST_F(ProofAudio, CoderModelsGiveTheirFigures) {
  // Every coder has the same small faults: the right channel 0.09 dB low in the matrix (crosstalk
  // main into sub 45.9 dB), the subcarrier 0.5 % strong and turned by 0.5° (separation 52.0 dB),
  // and noise of 3e-5 of 100 % on each channel within 15 kHz after its pre-emphasis.
  const std::vector<std::string> faults = {
      "--right-gain",           "0.99", "--subcarrier-gain", "1.005",
      "--subcarrier-phase-deg", "0.5",  "--noise-rms",       "3e-5"};
  const CoderCase cases[] = {
      // 50 µs pre-emphasis, 0 dBFS for 100 %: flat after de-emphasis but for its low-pass
      // (-0.21 dB at 15 kHz).
      {"good coder at 50 us", {"--preemphasis-us", "50"}, {"--deemphasis", "50"}, -0.2102},
      // The same at 75 µs: the 15 kHz tone at -18 dBFS reaches 90 % after pre-emphasis.
      {"good coder at 75 us", {"--preemphasis-us", "75"}, {"--deemphasis", "75"}, -0.2102},
      // Aligned so that +3 dBFS gives 100 %, the left channel 2 % (0.17 dB) high in its matrix:
      // the input sensitivity reads +2.81 dBFS left, +3.07 dBFS right (a Left tone's decoded left
      // carries half the subcarrier's 0.5 % too: 0.02 dB).
      {"coder at +3 dBFS with a left gain error",
       {"--preemphasis-us", "50", "--sensitivity-dbfs", "3", "--left-gain", "1.02"},
       {},
       -0.2102},
      // A 75 µs coder taken with 50 µs de-emphasis: 15 kHz reads 20 log10(7.139 / 4.817) -
      // 20 log10(1.105 / 1.048) = +2.955 dB high, less the low-pass's 0.210 dB.
      {"75 us coder with 50 us de-emphasis",
       {"--preemphasis-us", "75", "--deemphasis-us", "50"},
       {"--deemphasis", "50"},
       2.7442},
  };
  for (const CoderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> coder = faults;
    coder.insert(coder.end(), c.coder.begin(), c.coder.end());
    const Json expected = code(coder);
    ASSERT_FALSE(expected.is_discarded());
    std::vector<std::string> command = {mpxcheck_exe, recording().string(), "--json"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const RunResult checked = run(command);
    ASSERT_EQ(checked.exit_status, 0) << checked.err << checked.out;
    const Json report = Json::parse(checked.out);
    EXPECT_EQ(report.at("verdict"), "pass") << report.at("failures").dump();
    // No generator's Settings were played: nothing to correct, and it says why.
    EXPECT_NE(report.at("correction_withheld").get<std::string>().find("proof-audio"),
              std::string::npos);
    const Json* proof = member(report, "proof");
    ASSERT_TRUE(proof != nullptr && proof->is_object()) << report.dump();
    EXPECT_EQ(number_at(*proof, "reference_hz"), 1000.0);
    ASSERT_EQ(proof->at("points").size(), 7u);
    for (const Json& figures : expected.at("points")) {
      const double hz = figures.at("frequency_hz").get<double>();
      const bool left = figures.at("mode") == "L";
      SCOPED_TRACE(std::to_string(hz) + " Hz " + (left ? "L" : "R"));
      if (hz == 15000.0) {
        EXPECT_NEAR(figures.at("response_db").get<double>(), c.response_15k_db, 1e-3);
      }
      const Json* point = point_at(*proof, hz);
      if (point == nullptr) continue;
      EXPECT_NEAR(number_at(*point, left ? "left_response_db" : "right_response_db"),
                  figures.at("response_db").get<double>(), level_limit_db);
      const double thd_n = 100.0 * figures.at("thd_n").get<double>();
      EXPECT_NEAR(number_at(*point, left ? "left_thd_n_percent" : "right_thd_n_percent"), thd_n,
                  thd_n_relative_limit * thd_n);
      EXPECT_NEAR(
          number_at(*point, left ? "left_to_right_separation_db" : "right_to_left_separation_db"),
          figures.at("separation_db").get<double>(), separation_limit_db);
    }
    for (const char* key : {"left_input_sensitivity_dbfs", "right_input_sensitivity_dbfs"}) {
      EXPECT_NEAR(number_at(*proof, key), number_at(expected, key), level_limit_db) << key;
    }
    for (const char* key : {"crosstalk_main_to_sub_db", "crosstalk_sub_to_main_db"}) {
      EXPECT_NEAR(number_at(*proof, key), number_at(expected, key), separation_limit_db) << key;
    }
    EXPECT_NEAR(number_at(*proof, "pilot_injection_percent"),
                number_at(expected, "pilot_injection_percent"), pilot_limit_percent);
    // The noise is the silence file's stretch: the coder's pilot alone.
    const Json& noise = expected.at("noise");
    const Json& measured = proof->at("noise");
    for (const char* side : {"left", "right"}) {
      EXPECT_NEAR(number_at(measured, (std::string(side) + "_snr_db").c_str()),
                  number_at(noise, "snr_db"), snr_limit_db);
      EXPECT_NEAR(number_at(measured, (std::string(side) + "_snr_a_db").c_str()),
                  number_at(noise, "snr_a_db"), snr_limit_db);
    }
    EXPECT_NEAR(number_at(measured, "mono_snr_db"), number_at(noise, "mono_snr_db"), snr_limit_db);
    EXPECT_NEAR(number_at(measured, "mono_snr_a_db"), number_at(noise, "mono_snr_a_db"),
                snr_limit_db);
    EXPECT_NEAR(number_at(measured, "start_s"), 49.0, 0.01);  // the silence file's tone
  }
}

// The text, the JSON and the page give the input sensitivity alike, and the page lists the audio
// files' digests as the played set's.
TEST_F(ProofAudio, SensitivityAndDigestsAreOnEveryReport) {
  const Json expected =
      code({"--preemphasis-us", "50", "--sensitivity-dbfs", "-1.5", "--noise-rms", "3e-5"});
  ASSERT_FALSE(expected.is_discarded());
  const fs::path page = scratch_->path() / "coder.html";
  const RunResult checked =
      run({mpxcheck_exe, recording().string(), "--json", "--report", page.string()});
  ASSERT_EQ(checked.exit_status, 0) << checked.err;
  const Json report = Json::parse(checked.out);
  const Json& proof = report.at("proof");
  const double left = number_at(proof, "left_input_sensitivity_dbfs");
  const double right = number_at(proof, "right_input_sensitivity_dbfs");
  // -1.5 dBFS gives 100 % in both channels of a coder without faults.
  EXPECT_NEAR(left, -1.5, level_limit_db);
  EXPECT_NEAR(right, -1.5, level_limit_db);
  EXPECT_NEAR(left, number_at(expected, "left_input_sensitivity_dbfs"), level_limit_db);
  const auto shown = [](double dbfs) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", dbfs);
    return std::string(text);
  };
  const RunResult text = run({mpxcheck_exe, recording().string()});
  EXPECT_NE(text.out.find("proof of performance (responses relative to 1000.0 Hz, after "
                          "de-emphasis 50 us; audio band 20 Hz to 15 kHz):\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\ninput sensitivity (the audio level for 100 % modulation, after "
                          "de-emphasis): left " +
                          shown(left) + ", right " + shown(right) + "\n"),
            std::string::npos)
      << text.out;
  const std::string html = read_file(page);
  EXPECT_NE(
      html.find("left input sensitivity (100 % modulation, de-emphasised)</td><td class=\"none\">" +
                shown(left)),
      std::string::npos);
  EXPECT_NE(html.find("Responses relative to 1000 Hz, after de-emphasis of 50 &#181;s"),
            std::string::npos);
  EXPECT_NE(html.find("Played set ("), std::string::npos);
  const Json manifest = Json::parse(read_file(set_folder() / "set.json"));
  ASSERT_EQ(manifest.at("files").size(), 17u);
  for (const Json& entry : manifest.at("files")) {
    EXPECT_NE(html.find(entry.at("sha256").get<std::string>()), std::string::npos)
        << entry.at("file");
  }
}

}  // namespace

}  // namespace mpxcheck
