// The alignment loop, end to end: mpxtone writes test files with the Settings of the moment, the
// numpy model of a stereo chain (stereo_chain.py) passes them as a recording of the chain's output
// would hold them, mpxcheck measures the recording and prints a Settings line, and the files made
// with that line go through the same chain again. The model also predicts, independently of
// mpxcheck, the separation before the correction and the best any correction can reach; the
// correction predicts the separation each way after it, which the second round must meet.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "analysis/alignment/correction.h"
#include "chain_model.h"

namespace mpxcheck {

namespace {

// What the measurement of a recording must agree with the model's prediction to: mpxcheck's
// figures are good to 0.01 dB on clean files (generated_files_test); the chain model adds noise
// at -86 dBFS, which moves a 30 dB crosstalk figure by less than 0.01 dB.
constexpr double predicted_limit_db = 0.05;
// After the correction: a chain that a subcarrier phase and gain can fully undo.
constexpr double corrected_separation_db = 50.0;
// After the correction of a chain with a delay between its paths: the best reachable, within;
// and the second round against the separation the correction predicted for it.
constexpr double best_reachable_limit_db = 1.0;
// Separations above this are held by the recording's noise, not by the chain: no prediction
// holds them to a decibel.
constexpr double noise_held_db = 80.0;

// Where mpxcheck learns the corrections the played files were made with.
enum class PlayedFrom { settings_option, manifest_beside, assumed };

struct LoopCase {
  std::string name;
  std::vector<std::string> chain;    // stereo_chain.py options
  std::vector<std::string> answers;  // one mpxtone dialogue per file, played back to back
  double reference_hz = 1000;        // the tone the correction comes from
  bool reference_option = false;     // named with --reference-hz
  SubcarrierTrim start;              // the Settings' corrections of the first round
  PlayedFrom played_from = PlayedFrom::settings_option;
  double floor_db = 0;  // --min-separation: the first round fails it, the second passes
  bool separate_recordings = false;  // one recording per file, all given to mpxcheck
  bool leak_noted = false;  // the Left and Right tones disagree more than a correction undoes
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

const std::vector<LoopCase> loop_cases = {
    // Subcarrier 5 degrees early, difference signal 7 % strong, response falling 3 % per 15 kHz
    // across the subband: about 30 dB at 1 kHz, fully correctable. A Left and a Right tone at
    // 1 kHz and a Left tone at 10 kHz, recorded back to back.
    {"correctable_1khz",
     {"--phase-deg", "5", "--gain", "1.07", "--tilt", "-0.03"},
     {"L\n90\n1000\n", "R\n90\n1000\n", "L\n90\n10000\n"},
     1000,
     false,
     {},
     PlayedFrom::settings_option,
     40},
    // The same chain with its difference path 5 us late: the correction reaches cot(0.9 deg),
    // 36.1 dB, and no further.
    {"delayed_1khz",
     {"--phase-deg", "5", "--gain", "1.07", "--tilt", "-0.03", "--delay-us", "5"},
     {"L\n90\n1000\n"},
     1000,
     false,
     {},
     PlayedFrom::settings_option,
     33},
    // Correction taken at 5 kHz, named on the command line, with a 1 kHz tone in the set too;
    // no Settings given: mpxcheck assumes 0.0 and 1.0.
    {"reference_5khz",
     {"--phase-deg", "-4", "--gain", "0.95", "--tilt", "0.02"},
     {"L\n90\n1000\n", "R\n90\n5000\n"},
     5000,
     true,
     {},
     PlayedFrom::assumed,
     0},
    // Files already made with corrections, recorded one file each; the set's manifest beside the
    // recordings says which.
    {"started_corrected",
     {"--phase-deg", "6", "--gain", "0.96", "--tilt", "-0.02"},
     {"L\n90\n1000\n", "R\n90\n1000\n"},
     1000,
     false,
     {0.05, 1.04},
     PlayedFrom::manifest_beside,
     0,
     true},
    // A chain that puts 0.4 % of the sum signal onto the subcarrier, in phase, with the difference
    // signal 1.2 % strong: the Left tone reads +1.6 %, the Right +0.8 %. Corrected from the Left
    // tone alone it gave 85 dB left to right and 47.9 dB right to left against a promised
    // 158 dB; taken from both, 53.9 dB each way, as predicted, and no correction does better.
    {"leaking_sum_1khz",
     {"--gain", "1.012", "--leak", "0.004"},
     {"L\n90\n1000\n", "R\n90\n1000\n"},
     1000,
     false,
     {},
     PlayedFrom::settings_option,
     50,
     false,
     true},
    // A leak in phase and in quadrature through a chain turned by 4 degrees, the Right tone played
    // first: 55.8 dB each way.
    {"leak_in_quadrature_too",
     {"--phase-deg", "4", "--gain", "0.97", "--leak", "-0.003", "--leak-quadrature", "0.005"},
     {"R\n90\n1000\n", "L\n90\n1000\n"},
     1000,
     false,
     {},
     PlayedFrom::settings_option,
     0,
     false,
     true},
};

class AlignmentLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  void SetUp() override {
    if (mpxtone_exe.empty()) GTEST_SKIP() << "the mpxtone target is not part of this build";
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to run the chain model";
    if (!scratch.size_limited()) {
      GTEST_SKIP() << "cannot mount a size-limited tmpfs for mpxtone's multi-megabyte files";
    }
    std::filesystem::copy_file(mpxtone_exe, scratch / "mpxtone");
    std::filesystem::create_directory(scratch / "out");
  }

  // Writes the files of one round with `trim` in the Settings; returns them in playing order.
  std::vector<std::filesystem::path> make_files(const LoopCase& c, const SubcarrierTrim& trim,
                                                int round) {
    std::ofstream(scratch / "Settings") << (scratch / "out").string() << "\n1\n2\n1\n"
                                        << exact_number_text(trim.phase_correction_rad) << '\n'
                                        << exact_number_text(trim.amplitude_correction) << '\n';
    std::vector<std::filesystem::path> files;
    played_names.clear();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const RunResult run = run_program({(scratch / "mpxtone").string()}, scratch, c.answers[i]);
      EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
      for (const auto& entry : std::filesystem::directory_iterator(scratch / "out")) {
        played_names.push_back(entry.path().filename().string());
        const auto played = scratch / ("round" + std::to_string(round) + "_" + std::to_string(i) +
                                       "_" + entry.path().filename().string());
        std::filesystem::rename(entry.path(), played);
        files.push_back(played);
      }
    }
    EXPECT_EQ(files.size(), c.answers.size());
    const std::time_t now = std::time(nullptr);
    std::strftime(files_written_utc, sizeof files_written_utc, "%Y-%m-%dT%H:%M:%SZ",
                  std::gmtime(&now));
    return files;
  }

  // The chain's output: one recording of all files, or one per file.
  std::vector<std::filesystem::path> record(const LoopCase& c,
                                            const std::vector<std::filesystem::path>& files,
                                            int round) {
    std::vector<std::vector<std::filesystem::path>> groups;
    if (c.separate_recordings) {
      for (const auto& file : files) groups.push_back({file});
    } else {
      groups.push_back(files);
    }
    std::vector<std::filesystem::path> recordings;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const auto recording =
          scratch / ("recording" + std::to_string(round) + "_" + std::to_string(i) + ".wav");
      std::vector<std::string> arguments = {python_exe, stereo_chain_script(), "pass", "--out",
                                            recording.string()};
      arguments.insert(arguments.end(), c.chain.begin(), c.chain.end());
      for (const auto& file : groups[i]) arguments.push_back(file.string());
      const RunResult run = run_program(arguments, scratch);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      recordings.push_back(recording);
    }
    for (const auto& file : files) std::filesystem::remove(file);
    return recordings;
  }

  // set.json beside the recordings, as a set run writes it, for the files of this round (each
  // dialogue's mode, level and frequency, one per line).
  void write_manifest(const LoopCase& c, const SubcarrierTrim& trim) {
    std::ofstream out(scratch / "set.json");
    out << "{\"files\": [\n";
    for (std::size_t i = 0; i < c.answers.size() && i < played_names.size(); ++i) {
      std::istringstream answer(c.answers[i]);
      std::string mode, level, frequency;
      std::getline(answer, mode);
      std::getline(answer, level);
      std::getline(answer, frequency);
      out << "  {\"file\": \"" << played_names[i] << "\", \"mode\": \"" << mode
          << "\", \"level_percent\": " << level << ", \"frequency_hz\": " << frequency
          << ", \"output_directory\": \"out\", \"lead_in_seconds\": 1, \"tone_seconds\": 2, "
             "\"lead_out_seconds\": 1, \"subcarrier_phase_correction\": "
          << exact_number_text(trim.phase_correction_rad)
          << ", \"subcarrier_amplitude_correction\": "
          << exact_number_text(trim.amplitude_correction)
          << ", \"sha256\": \"\", \"written_utc\": \"" << files_written_utc << "\"}"
          << (i + 1 < c.answers.size() ? ",\n" : "\n");
    }
    out << "]}\n";
  }

  // mpxcheck's JSON report on the recordings.
  std::optional<Json> measure(const LoopCase& c,
                              const std::vector<std::filesystem::path>& recordings,
                              const SubcarrierTrim& played, int expected_exit,
                              const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments;
    for (const auto& recording : recordings) arguments.push_back(recording.string());
    arguments.push_back("--json");
    if (c.reference_option) arguments.insert(arguments.end(), {"--reference-hz", "5000"});
    if (c.played_from == PlayedFrom::settings_option) {
      arguments.insert(arguments.end(), {"--settings", (scratch / "Settings").string()});
    }
    if (c.played_from == PlayedFrom::manifest_beside) write_manifest(c, played);
    if (c.floor_db > 0) {
      arguments.insert(arguments.end(), {"--min-separation", exact_number_text(c.floor_db)});
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    const RunResult run = run_mpxcheck(arguments, scratch);
    EXPECT_EQ(run.exit_status, expected_exit) << run.err << run.out;
    // A recording of the set is not itself one of the set's files: the manifest's files are
    // held against its tones, without a warning.
    EXPECT_EQ(run.err, "");
    try {
      return Json::parse(run.out);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what() << " in\n" << run.out;
      return std::nullopt;
    }
  }

  // The model's prediction for a Left tone at the reference frequency.
  Json predict(const LoopCase& c, const SubcarrierTrim& trim) {
    return predict_chain(c.chain, c.reference_hz, trim, scratch);
  }

  ScratchDir scratch;
  char files_written_utc[32] = "";        // when make_files last wrote the played files
  std::vector<std::string> played_names;  // the names mpxtone gave them, in playing order
};

// A one-sided tone's separation, and which way.
struct Separation {
  double db = 0;
  bool left_to_right = true;
};

// The separation of each one-sided tone at the reference frequency.
std::vector<Separation> separations_at(const Json& report, double frequency_hz) {
  std::vector<Separation> found;
  const Json* tones = member(report, "tones");
  if (tones == nullptr || !tones->is_array()) return found;
  for (const Json& tone : *tones) {
    const Json* separation = member(tone, "separation_db");
    const Json* driven = member(tone, "driven");
    if (std::abs(number_at(tone, "frequency_hz") - frequency_hz) < 0.01 && separation != nullptr &&
        separation->is_number() && driven != nullptr && driven->is_string()) {
      found.push_back({separation->get<double>(), driven->get<std::string>() == "left"});
    }
  }
  return found;
}

// The figure for that way: `left_key`'s for left to right, else `right_key`'s.
double either_way(const Json& node, const Separation& way, const char* left_key,
                  const char* right_key) {
  return number_at(node, way.left_to_right ? left_key : right_key);
}

// The corrections in the printed Settings line, as an engineer pastes it.
std::optional<SubcarrierTrim> pasted_trim(const Json& report) {
  const Json* correction = member(report, "correction");
  const Json* settings_line =
      correction == nullptr ? nullptr : member(*correction, "settings_line");
  if (settings_line == nullptr || !settings_line->is_string()) return std::nullopt;
  const std::string text = settings_line->get<std::string>();
  std::istringstream line(text);
  std::vector<std::string> fields;
  for (std::string field; line >> field;) fields.push_back(field);
  EXPECT_EQ(fields.size(), 6u) << text;
  if (fields.size() != 6) return std::nullopt;
  return SubcarrierTrim{std::stod(fields[4]), std::stod(fields[5])};
}

TEST_P(AlignmentLoopTest, CorrectionPrintedForTheChainCancelsItsError) {
  const LoopCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const Json before = predict(c, c.start);
  const double lag_deg = number_at(before, "difference_lag_deg");

  // Round 1: the chain's error as it is.
  const auto first = record(c, make_files(c, c.start, 1), 1);
  const int first_exit = c.floor_db > 0 ? 1 : 0;
  const std::optional<Json> measured = measure(c, first, c.start, first_exit);
  ASSERT_TRUE(measured.has_value());
  const std::vector<Separation> first_separations = separations_at(*measured, c.reference_hz);
  ASSERT_FALSE(first_separations.empty());
  for (const Separation& separation : first_separations) {
    EXPECT_NEAR(separation.db,
                either_way(before, separation, "separation_left_to_right_db",
                           "separation_right_to_left_db"),
                predicted_limit_db);
  }
  const Json* correction = member(*measured, "correction");
  ASSERT_TRUE(correction != nullptr && correction->is_object());
  EXPECT_NEAR(number_at(*correction, "reference_hz"), c.reference_hz, 0.01);
  EXPECT_NEAR(number_at(*correction, "played_phase_correction_rad"),
              c.played_from == PlayedFrom::assumed ? 0.0 : c.start.phase_correction_rad, 1e-12);
  if (c.leak_noted) {
    // The worse way is the best any one correction gives both tones.
    EXPECT_NEAR(number_at(*correction, "best_separation_db"),
                number_at(before, "best_worse_separation_db"), predicted_limit_db);
  } else if (lag_deg != 0) {
    EXPECT_NEAR(number_at(*correction, "best_separation_db"),
                number_at(before, "best_separation_db"), predicted_limit_db);
  } else {
    EXPECT_GE(number_at(*correction, "best_separation_db"), 100.0);
  }
  const Json* not_correctable = member(*correction, "not_correctable");
  ASSERT_NE(not_correctable, nullptr);
  EXPECT_EQ(not_correctable->is_string(), c.leak_noted) << *not_correctable;
  const std::optional<SubcarrierTrim> trim = pasted_trim(*measured);
  ASSERT_TRUE(trim.has_value());

  // Round 2: the files made again with the printed line in Settings, through the same chain.
  const auto second = record(c, make_files(c, *trim, 2), 2);
  const std::optional<Json> corrected = measure(c, second, *trim, 0);
  ASSERT_TRUE(corrected.has_value());
  const std::vector<Separation> separations = separations_at(*corrected, c.reference_hz);
  ASSERT_EQ(separations.size(), first_separations.size());
  for (std::size_t i = 0; i < separations.size(); ++i) {
    const Separation& separation = separations[i];
    SCOPED_TRACE(separation.left_to_right ? "left to right" : "right to left");
    if (c.leak_noted) {
      EXPECT_NEAR(separation.db, number_at(before, "best_worse_separation_db"),
                  best_reachable_limit_db);
    } else if (lag_deg == 0) {
      EXPECT_GE(separation.db, corrected_separation_db);
    } else {
      EXPECT_NEAR(separation.db, number_at(before, "best_separation_db"), best_reachable_limit_db);
    }
    // What the correction promised that way, where the chain and not the noise holds it.
    const double promised = either_way(*correction, separation, "best_separation_left_to_right_db",
                                       "best_separation_right_to_left_db");
    if (promised < noise_held_db) {
      EXPECT_NEAR(separation.db, promised, best_reachable_limit_db);
    }
    std::printf(
        "[ %s ] separation %s at %.0f Hz: %.2f dB before, %.2f dB after (predicted "
        "%.2f dB)\n",
        c.name.c_str(), separation.left_to_right ? "left to right" : "right to left",
        c.reference_hz, first_separations[i].db, separation.db, promised);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, AlignmentLoopTest, ::testing::ValuesIn(loop_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace mpxcheck
