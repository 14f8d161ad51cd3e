#include "main/options.h"

#include <gtest/gtest.h>

#include "check_error.h"

namespace {

struct OptionCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string error;                     // empty: accepted
  void (*expected)(Options&) = nullptr;  // fills in what differs from a default Options
};

const std::vector<OptionCase> option_cases = {
    // The file alone.
    {"file_only", {"a.wav"}, "", [](Options& o) { o.input_paths = {"a.wav"}; }},
    // Every option, in both spellings, before and after the file.
    {"all_options",
     {"--json", "--channel", "2", "a.wav", "--plot=p.svg"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.channel = 2;
       o.plot_path = "p.svg";
       o.json = true;
     }},
    {"channel_with_equals",
     {"--channel=1", "a.wav"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.channel = 1;
     }},
    // Help needs no file.
    {"help", {"--help"}, "", [](Options& o) { o.help = true; }},
    // MPX power: full scale, limit and plot, in both spellings.
    {"power_options",
     {"a.wav", "--deviation-khz", "50", "--power-limit=-1.5", "--plot-power", "power.svg"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.deviation_khz = 50.0;
       o.power_limit_dbr = -1.5;
       o.plot_power_path = "power.svg";
     }},
    // Several files, in the order given, with the alignment loop's options.
    {"alignment",
     {"l.wav", "--plot-separation", "s.svg", "r.wav", "--min-separation=40", "--reference-hz",
      "400", "--settings", "Settings"},
     "",
     [](Options& o) {
       o.input_paths = {"l.wav", "r.wav"};
       o.separation_plot_path = "s.svg";
       o.min_separation_db = 40;
       o.reference_hz = 400;
       o.settings_path = "Settings";
     }},
    // A floor of 0 dB is allowed: every separation passes it.
    {"manifest_and_zero_floor",
     {"--manifest", "set.json", "rec.wav", "--min-separation", "0"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.manifest_path = "set.json";
       o.min_separation_db = 0;
     }},
    // Errors.
    {"deviation_zero",
     {"a.wav", "--deviation-khz", "0"},
     "--deviation-khz needs a deviation from 1 to 1000 kHz, not '0'"},
    // Values whose figures would not be finite or would run to hundreds of digits: a deviation
    // of 1e300 kHz puts the MPX power at -inf dBr, one of 1e-300 kHz at +inf.
    {"deviation_huge",
     {"a.wav", "--deviation-khz", "1e300"},
     "--deviation-khz needs a deviation from 1 to 1000 kHz, not '1e300'"},
    {"deviation_tiny",
     {"a.wav", "--deviation-khz=1e-300"},
     "--deviation-khz needs a deviation from 1 to 1000 kHz, not '1e-300'"},
    {"power_limit_huge",
     {"a.wav", "--power-limit", "-1e300"},
     "--power-limit needs an MPX power limit from -100 to 100 dBr, not '-1e300'"},
    {"floor_above_ceiling",
     {"a.wav", "--min-separation", "201"},
     "--min-separation needs a separation from 0 to 200 dB, not '201'"},
    {"reference_huge",
     {"a.wav", "--reference-hz", "1e300"},
     "--reference-hz needs a frequency from 0.001 to 100000 Hz, not '1e300'"},
    {"deviation_text",
     {"a.wav", "--deviation-khz", "75k"},
     "--deviation-khz needs a number, not '75k'"},
    {"power_limit_not_finite", {"a.wav", "--power-limit", "inf"}, "--power-limit needs a number"},
    {"plot_power_without_value", {"a.wav", "--plot-power"}, "--plot-power needs a value"},
    {"no_file", {"--json"}, "no input file given"},
    {"channel_zero", {"--channel", "0", "a.wav"}, "--channel needs a channel number"},
    {"channel_text", {"--channel", "2x", "a.wav"}, "--channel needs a channel number"},
    {"channel_without_value", {"a.wav", "--channel"}, "--channel needs a value"},
    {"unknown_option", {"a.wav", "--verbose"}, "unknown option '--verbose'"},
    {"json_with_value", {"a.wav", "--json=yes"}, "unknown option '--json=yes'"},
    // A word holding a line end and an escape sequence is shown without them: the message stays
    // one line and cannot drive the terminal.
    {"unknown_option_with_control_characters",
     {"a.wav", "--x\n\x1b[2J"},
     "unknown option '--x\xef\xbf\xbd\xef\xbf\xbd[2J'"},
    {"number_with_control_characters",
     {"a.wav", "--deviation-khz", "7\r5"},
     "--deviation-khz needs a number, not '7\xef\xbf\xbd"
     "5'"},
    // A floor below 0 dB or not a number, a reference frequency of 0 Hz or not a number.
    {"negative_floor",
     {"a.wav", "--min-separation", "-3"},
     "--min-separation needs a separation from 0 to 200 dB, not '-3'"},
    {"floor_text",
     {"a.wav", "--min-separation", "40dB"},
     "--min-separation needs a number, not '40dB'"},
    {"reference_zero",
     {"a.wav", "--reference-hz=0"},
     "--reference-hz needs a frequency from 0.001 to 100000 Hz, not '0'"},
    {"reference_nan", {"a.wav", "--reference-hz=nan"}, "--reference-hz needs a number"},
    {"reference_without_value", {"a.wav", "--reference-hz"}, "--reference-hz needs a value"},
    // The played Settings come from one place, named by a file name.
    {"settings_and_manifest",
     {"a.wav", "--settings", "S", "--manifest", "m.json"},
     "--settings and --manifest both name the played Settings"},
    {"empty_settings_name", {"a.wav", "--settings="}, "--settings needs a file name"},
    {"empty_separation_plot_name",
     {"a.wav", "--plot-separation", ""},
     "--plot-separation needs a file name"},
};

TEST(OptionsTest, ParsesOrExplains) {
  for (const OptionCase& c : option_cases) {
    SCOPED_TRACE(c.name);
    if (!c.error.empty()) {
      try {
        parse_options(c.arguments);
        ADD_FAILURE() << "accepted";
      } catch (const CheckError& error) {
        EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      }
      continue;
    }
    const Options options = parse_options(c.arguments);
    Options expected;
    c.expected(expected);
    EXPECT_EQ(options.input_paths, expected.input_paths);
    EXPECT_EQ(options.channel, expected.channel);
    EXPECT_EQ(options.plot_path, expected.plot_path);
    EXPECT_EQ(options.json, expected.json);
    EXPECT_EQ(options.help, expected.help);
    EXPECT_EQ(options.deviation_khz, expected.deviation_khz);
    EXPECT_EQ(options.power_limit_dbr, expected.power_limit_dbr);
    EXPECT_EQ(options.plot_power_path, expected.plot_power_path);
    EXPECT_EQ(options.separation_plot_path, expected.separation_plot_path);
    EXPECT_EQ(options.min_separation_db, expected.min_separation_db);
    EXPECT_EQ(options.reference_hz, expected.reference_hz);
    EXPECT_EQ(options.settings_path, expected.settings_path);
    EXPECT_EQ(options.manifest_path, expected.manifest_path);
  }
}

}  // namespace
