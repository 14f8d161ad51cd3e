// Recordings held against what was played: files of known content written by the numpy model
// (make_mpx.py), passed through the numpy chain model (stereo_chain.py) as a recording of the
// chain's output would hold them, with the set's manifest beside the recording, mpxtone's names
// on the recordings, or nothing that says what was played. A decoder alone sees a left tone
// through a chain that turns the subcarrier by 180° as a right tone; what was played tells.
// The expected figures follow from the chain's subcarrier turn φ and difference gain g alone: a
// tone played on one side decodes as 1 + g·cos φ there and 1 - g·cos φ on the other side.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <numbers>
#include <optional>

#include "chain_model.h"

namespace mpxcheck {

namespace {

// Recording noise of -86 dBFS moves these figures by far less.
constexpr double phase_limit_deg = 0.05;
constexpr double separation_limit_db = 0.05;
constexpr double correction_limit = 1e-4;  // rad, and of the amplitude correction
// The model's recorder takes a whole number of samples: its offset is within this of the asked.
constexpr double clock_limit_ppm = 1.0;

// One played file: a tone of 90 % in mode L, R, M or A.
struct Played {
  char mode = 'L';
  double tone_hz = 1000;
  double seconds = 2;  // of tone
  double lead_s = 1;   // silence before and after, whole seconds as in a real set
};

// The name mpxtone gives such a file.
std::string mpxtone_name(const Played& p) {
  const int hz = static_cast<int>(p.tone_hz);
  char text[64];
  if (hz > 1000) {
    std::snprintf(text, sizeof text, "MPX_%c%02dk%03dHz090dBd24bit.wav", p.mode, hz / 1000,
                  hz % 1000);
  } else {
    std::snprintf(text, sizeof text, "MPX_%c%03dHz090dBd24bit.wav", p.mode, hz);
  }
  return text;
}

// What says what was played.
enum class Told {
  nothing,         // one recording, named "recording.wav", nothing beside it
  manifest,        // one recording with the set's set.json beside it, written before it
  newer_manifest,  // the same, but set.json written an hour after the recording
  names,           // one recording per file, each named as mpxtone names the played file
};

// What the report must say about one tone: NaN where not checked.
struct ToneFigures {
  double separation_db = std::nan("");
  double phase_deg = std::nan("");
};

struct PlayedCase {
  std::string name;
  std::vector<Played> files;
  std::vector<std::string> chain;  // stereo_chain.py options
  Told told = Told::manifest;
  std::vector<Played> listed;  // what set.json lists, when not `files`
  std::vector<std::string> options;
  int exit_status = 0;
  std::vector<std::string> present;  // texts the report holds
  std::vector<std::string> absent;
  std::vector<ToneFigures> tones;  // one per tone when given
  std::optional<double> clock_ppm;
  std::optional<SubcarrierTrim> correction;
  std::vector<std::string> loopback_chain;  // stereo_chain.py options; empty: no --loopback
  std::string settings;  // the played Settings file's text, given with --settings; empty: none
};

void PrintTo(const PlayedCase& c, std::ostream* out) { *out << c.name; }

// A one-channel tone through a chain that turns the subcarrier by `phase_deg` and multiplies the
// difference signal by `gain`: the played side over the other, signed.
double separation_for(double phase_deg, double gain) {
  const double g = gain * std::cos(phase_deg * std::numbers::pi / 180.0);
  return 20.0 * std::log10(std::abs(1.0 + g) / std::abs(1.0 - g));
}

double turn_between_deg(double a, double b) {
  const double difference = std::fmod(a - b, 360.0);
  return std::abs(difference > 180    ? difference - 360
                  : difference < -180 ? difference + 360
                                      : difference);
}

constexpr double rad_per_deg = std::numbers::pi / 180.0;

const std::vector<Played> left_right_left10k = {{'L', 1000}, {'R', 1000}, {'L', 10000}};
const std::vector<Played> left_right = {{'L', 1000}, {'R', 1000}};
const std::vector<Played> gapless = {{'L', 1000, 2, 0}, {'R', 1000, 2, 0}, {'L', 10000, 2, 0}};

// Each case names only the fields it sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::vector<PlayedCase> played_cases = {
    // A chain that inverts the subband (180°) with 7 % too much difference signal: each file
    // comes out on the other side, 29.4 dB the wrong way; the correction takes the whole turn.
    {.name = "swapped_with_manifest",
     .files = left_right_left10k,
     .chain = {"--phase-deg", "180", "--gain", "1.07"},
     .exit_status = 1,
     .present = {"left file came out on the right", "right file came out on the left",
                 "played left (", "1000.0 Hz        -29.4 dB        -29.4 dB"},
     .tones = {{separation_for(180, 1.07), 180},
               {separation_for(180, 1.07), 180},
               {separation_for(180, 1.07), 180}},
     .correction = SubcarrierTrim{-std::numbers::pi, 1 / 1.07}},
    // A subcarrier turned by 114.6°: -7.7 dB, "both" to a decoder; the correction is -2.0 rad,
    // not the folded +1.14 rad.
    {.name = "turned_past_90_with_manifest",
     .files = left_right,
     .chain = {"--phase-deg", "114.6"},
     .exit_status = 1,
     .present = {"left file came out on the right", "subcarrier phase 114.600 deg"},
     .absent = {"subcarrier phase -65.400 deg"},
     .tones = {{separation_for(114.6, 1), 114.6}, {separation_for(114.6, 1), 114.6}},
     .correction = SubcarrierTrim{-114.6 * rad_per_deg, 1}},
    // The same told by the recordings' names alone.
    {.name = "turned_past_90_by_names",
     .files = left_right,
     .chain = {"--phase-deg", "114.6"},
     .told = Told::names,
     .exit_status = 1,
     .present = {"left file came out on the right", "right file came out on the left"},
     .tones = {{separation_for(114.6, 1), 114.6}, {separation_for(114.6, 1), 114.6}},
     .correction = SubcarrierTrim{-114.6 * rad_per_deg, 1}},
    // Nothing tells what was played: the phase is known only to within 180°, so it is reported
    // as ambiguous, never passed, and no correction is offered.
    {.name = "turned_past_90_unknown",
     .files = left_right,
     .chain = {"--phase-deg", "114.6"},
     .told = Told::nothing,
     .exit_status = 1,
     .present = {"is ambiguous: the subcarrier is turned by -65.4 or 114.6 deg", "correction: n/a"},
     .absent = {"Settings:"}},
    // Exactly 90°: the turn reads +90° at 1 kHz and at 10 kHz alike, never -90° at one of them;
    // the separation is gone (0 dB), which the floor catches.
    {.name = "turned_90_sign_steady",
     .files = {{'L', 1000}, {'L', 10000}},
     .chain = {"--phase-deg", "90"},
     .options = {"--min-separation", "20"},
     .exit_status = 1,
     .present = {"below 20 dB"},
     .tones = {{std::nan(""), 90}, {std::nan(""), 90}}},
    // The same without a manifest: ambiguous.
    {.name = "turned_90_unknown",
     .files = {{'L', 1000}, {'L', 10000}},
     .chain = {"--phase-deg", "90"},
     .told = Told::nothing,
     .exit_status = 1,
     .present = {"is ambiguous"}},
    // A recorder 120 ppm fast reads the pilot 2.28 Hz low; the played tones give the offset and
    // the pilot is judged by the player's clock.
    {.name = "clock_offset_with_manifest",
     .files = {{'L', 1000}, {'R', 5000}},
     .chain = {"--clock-ppm", "120"},
     .present = {"recorder clock: +119.", "(recorder fast)",
                 "pilot frequency by the player's clock: 19000.00"},
     .clock_ppm = 120},
    {.name = "clock_offset_by_names",
     .files = {{'L', 1000}, {'R', 5000}},
     .chain = {"--clock-ppm", "120"},
     .told = Told::names,
     .present = {"pilot frequency by the player's clock: 19000.00"},
     .clock_ppm = 120},
    // Without the played frequencies the offset cannot be told from a pilot fault.
    {.name = "clock_offset_unknown",
     .files = {{'L', 1000}, {'R', 5000}},
     .chain = {"--clock-ppm", "120"},
     .told = Told::nothing,
     .exit_status = 1,
     .present = {"pilot frequency 18997.72"},
     .absent = {"recorder clock"}},
    // A set played without lead-in or lead-out is one stretch; the manifest's lengths split it.
    {.name = "gapless_with_manifest",
     .files = gapless,
     .chain = {"--phase-deg", "5", "--gain", "1.07"},
     .present = {"played right (MPX_R1000Hz090dBd24bit.wav)", "Settings: "},
     .absent = {"holds several tones"},
     .tones = {{separation_for(5, 1.07), 5},
               {separation_for(5, 1.07), 5},
               {separation_for(5, 1.07), 5}},
     .correction = SubcarrierTrim{-5 * rad_per_deg, 1 / 1.07}},
    {.name = "gapless_unknown",
     .files = gapless,
     .chain = {"--phase-deg", "5", "--gain", "1.07"},
     .told = Told::nothing,
     .present = {"holds several tones", "it could not be split", "correction: n/a"},
     .absent = {"Settings:", "separation against frequency"}},
    // A set played without silence whose second file changes only the frequency: same side, same
    // level, so only the tone's share of each end's power tells the ends from the middle.
    {.name = "gapless_frequency_change",
     .files = {{'L', 1000, 6, 0}, {'L', 1500, 1.5, 0}},
     .chain = {"--phase-deg", "5"},
     .told = Told::nothing,
     .present = {"1000.000 Hz left", "holds several tones", "it could not be split"}},
    // Noise that leaves the tone just over half the power (a steady tone, barely) does not make
    // the ends another tone. The noise also overdeviates: exit status 1.
    {.name = "noisy_tone_is_one_tone",
     .files = {{'L', 1000, 6, 0}},
     .chain = {"--noise", "0.35", "--format", "float"},
     .told = Told::nothing,
     .exit_status = 1,
     .present = {"1000.000 Hz left"},
     .absent = {"holds several tones"}},
    // A manifest written after the recording (the set made again with the correction pasted):
    // neither its Settings nor its files are taken as played, and no correction is printed.
    {.name = "manifest_newer_than_recording",
     .files = left_right,
     .chain = {"--phase-deg", "5"},
     .told = Told::newer_manifest,
     .present = {"was written at", "after", "correction: n/a (",
                 "give the Settings it was played with"},
     .absent = {"Settings:", "played left"}},
    // Manifests that do not match the recording: warned, and not used.
    {.name = "manifest_lists_fewer_files",
     .files = left_right_left10k,
     .chain = {"--phase-deg", "5"},
     .listed = left_right,
     .present = {"warning: the played files do not match the recording: ",
                 "lists 2 tone files, the recording holds 3 tone stretches"},
     .absent = {"played left"}},
    {.name = "manifest_mode_differs",
     .files = {{'L', 1000}, {'M', 1000}},
     .chain = {"--phase-deg", "5"},
     .listed = left_right,
     .present = {"not a tone in one channel as"},
     .absent = {"played left"}},
    // A manifest of another set (5 kHz tones where 1 kHz ones were recorded): neither its
    // corrections nor its folder go into the correction, which waits for the played Settings.
    {.name = "manifest_of_another_set",
     .files = left_right,
     .chain = {"--phase-deg", "5"},
     .listed = {{'L', 5000}, {'R', 5000}},
     .present = {"warning: the played files do not match the recording: ", "correction: n/a (",
                 "set.json does not match the recording; give the "
                 "Settings it was played with (--settings FILE))"},
     .absent = {"played with:", "Settings: out "}},
    // The same with the Settings the recording was played with.
    {.name = "manifest_of_another_set_and_settings",
     .files = left_right,
     .chain = {"--phase-deg", "5"},
     .listed = {{'L', 5000}, {'R', 5000}},
     .present = {"played with: 0.000000 rad, 1.000000 (", "Settings: mine 1 2 1 -0.087"},
     .absent = {"Settings: out "},
     .correction = SubcarrierTrim{-5 * rad_per_deg, 1},
     .settings = "mine 1 2 1 0.0 1.0\n"},
    {.name = "manifest_length_differs",
     .files = left_right,
     .chain = {"--phase-deg", "5"},
     .listed = {{'L', 1000, 10}, {'R', 1000, 10}},
     .present = {"2.0 s long, but", "with 10 s of tone"},
     .absent = {"played left"}},
    // The sound card alone turns the subcarrier by -6.3° and loses 2 % of the difference signal;
    // with the chain (5°, 7 % strong) the recording holds -1.3° and 4.86 %. The correction is the
    // chain's own.
    {.name = "loopback_taken_out",
     .files = left_right,
     .chain = {"--phase-deg", "-1.3", "--gain", "1.0486"},
     .present = {"loopback (loopback.wav): subcarrier phase -6.300 deg, difference gain error "
                 "-2.000 %"},
     .tones = {{separation_for(-1.3, 1.0486), -1.3}, {separation_for(-1.3, 1.0486), -1.3}},
     .correction = SubcarrierTrim{-5 * rad_per_deg, 0.98 / 1.0486},
     .loopback_chain = {"--phase-deg", "-6.3", "--gain", "0.98"}},
    // A chain that puts 0.4 % of the sum signal onto the subcarrier (in phase) and makes the
    // difference 1.2 % strong: the Left tone reads +1.6 %, the Right +0.8 %. The correction takes
    // the 1.2 % the two share, says that the rest is no gain error, and predicts 53.9 dB each way
    // (the Left tone's +1.6 % alone gave 85 dB and 47.9 dB).
    {.name = "sum_leak_left_and_right",
     .files = left_right,
     .chain = {"--gain", "1.012", "--leak", "0.004"},
     .present = {"correction at 1000.000 Hz (left: recording.wav at 1.000 s, right: recording.wav "
                 "at 5.000 s)",
                 "not correctable: the left and right tones disagree (difference gain error "
                 "+1.605 % and +0.795 %",
                 "+0.405 % in phase with the decoder's 38 kHz and +0.000 % in quadrature",
                 "best separation: 53.9 dB\nbest separation left to right: 53.9 dB\n"
                 "best separation right to left: 53.9 dB\n"},
     .correction = SubcarrierTrim{0, 1 / 1.012}},
    // The Left tone alone cannot tell the leak from a gain error: its own error is corrected, as
    // ever, and the other way is not predicted.
    {.name = "sum_leak_left_only",
     .files = {{'L', 1000}},
     .chain = {"--gain", "1.012", "--leak", "0.004"},
     .present = {"best separation right to left: n/a"},
     .absent = {"not correctable"},
     .correction = SubcarrierTrim{0, 1 / (1.012 * 1.004)}},
};
#pragma GCC diagnostic pop

class PlayedChainTest : public ::testing::TestWithParam<PlayedCase> {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to run the chain model";
    if (!scratch.size_limited()) {
      GTEST_SKIP() << "cannot mount a size-limited tmpfs for the chain model's recordings";
    }
  }

  std::filesystem::path make_played(const Played& p, std::size_t index) {
    const auto path = scratch / ("played" + std::to_string(index) + ".wav");
    const auto number = [](double value) { return exact_number_text(value); };
    EXPECT_TRUE(make_test_file(path,
                               {"--layout", "mono", "--mode", std::string(1, p.mode), "--tone-hz",
                                number(p.tone_hz), "--seconds", number(p.seconds), "--lead-in",
                                number(p.lead_s), "--lead-out", number(p.lead_s)},
                               scratch));
    return path;
  }

  std::filesystem::path pass(const std::vector<std::string>& chain,
                             const std::vector<std::filesystem::path>& files,
                             const std::string& name) {
    const auto recording = scratch / name;
    std::vector<std::string> arguments = {python_exe, stereo_chain_script(), "pass", "--out",
                                          recording.string()};
    arguments.insert(arguments.end(), chain.begin(), chain.end());
    for (const auto& file : files) arguments.push_back(file.string());
    const RunResult run = run_program(arguments, scratch);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return recording;
  }

  // set.json as a set run writes it, `offset_s` from now.
  void write_manifest(const std::vector<Played>& files, std::time_t offset_s) {
    const std::time_t when = std::time(nullptr) + offset_s;
    char written[32];
    std::strftime(written, sizeof written, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
    std::ofstream out(scratch / "set.json");
    out << "{\"files\": [\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      const Played& p = files[i];
      out << "  {\"file\": \"" << mpxtone_name(p) << "\", \"mode\": \"" << p.mode
          << "\", \"level_percent\": 90, \"frequency_hz\": " << exact_number_text(p.tone_hz)
          << ", \"output_directory\": \"out\", \"lead_in_seconds\": " << p.lead_s
          << ", \"tone_seconds\": " << p.seconds << ", \"lead_out_seconds\": " << p.lead_s
          << ", \"subcarrier_phase_correction\": 0, \"subcarrier_amplitude_correction\": 1, "
             "\"sha256\": \"\", \"written_utc\": \""
          << written << "\"}" << (i + 1 < files.size() ? ",\n" : "\n");
    }
    out << "]}\n";
  }

  ScratchDir scratch;
};

TEST_P(PlayedChainTest, ToldByWhatWasPlayed) {
  const PlayedCase& c = GetParam();
  SCOPED_TRACE(c.name);
  std::vector<std::filesystem::path> played;
  for (std::size_t i = 0; i < c.files.size(); ++i) played.push_back(make_played(c.files[i], i));
  std::vector<std::string> arguments;
  if (c.told == Told::names) {
    for (std::size_t i = 0; i < played.size(); ++i) {
      arguments.push_back(pass(c.chain, {played[i]}, mpxtone_name(c.files[i])).string());
    }
  } else {
    arguments.push_back(pass(c.chain, played, "recording.wav").string());
  }
  if (!c.loopback_chain.empty()) {
    arguments.insert(arguments.end(),
                     {"--loopback", pass(c.loopback_chain, played, "loopback.wav").string()});
  }
  if (c.told == Told::manifest) write_manifest(c.listed.empty() ? c.files : c.listed, -3600);
  if (c.told == Told::newer_manifest) write_manifest(c.files, 3600);
  if (!c.settings.empty()) {
    std::ofstream(scratch / "Settings") << c.settings;
    arguments.insert(arguments.end(), {"--settings", (scratch / "Settings").string()});
  }
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());

  const RunResult text = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(text.exit_status, c.exit_status) << text.err << text.out;
  EXPECT_EQ(text.err, "");
  for (const std::string& line : c.present) {
    EXPECT_NE(text.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n"
                                                      << text.out;
  }
  for (const std::string& line : c.absent) {
    EXPECT_EQ(text.out.find(line), std::string::npos) << "unexpected: " << line << "\nin:\n"
                                                      << text.out;
  }

  arguments.push_back("--json");
  const RunResult json = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(json.exit_status, c.exit_status) << json.err;
  const Json report = Json::parse(json.out);
  const Json* tones = member(report, "tones");
  ASSERT_TRUE(tones != nullptr && tones->is_array()) << json.out;
  if (!c.tones.empty()) {
    ASSERT_EQ(tones->size(), c.tones.size()) << json.out;
    for (std::size_t i = 0; i < c.tones.size(); ++i) {
      SCOPED_TRACE("tone " + std::to_string(i));
      if (!std::isnan(c.tones[i].separation_db)) {
        EXPECT_NEAR(number_at((*tones)[i], "separation_db"), c.tones[i].separation_db,
                    separation_limit_db);
      }
      if (!std::isnan(c.tones[i].phase_deg)) {
        EXPECT_LE(
            turn_between_deg(number_at((*tones)[i], "subcarrier_phase_deg"), c.tones[i].phase_deg),
            phase_limit_deg);
      }
    }
  }
  if (c.clock_ppm) {
    EXPECT_NEAR(number_at(report, "clock_offset_ppm"), *c.clock_ppm, clock_limit_ppm);
  }
  if (c.correction) {
    const Json* correction = member(report, "correction");
    ASSERT_TRUE(correction != nullptr && correction->is_object()) << json.out;
    EXPECT_LE(turn_between_deg(number_at(*correction, "phase_correction_rad") / rad_per_deg,
                               c.correction->phase_correction_rad / rad_per_deg),
              correction_limit / rad_per_deg);
    EXPECT_NEAR(number_at(*correction, "amplitude_correction"), c.correction->amplitude_correction,
                correction_limit);
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, PlayedChainTest, ::testing::ValuesIn(played_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace mpxcheck
