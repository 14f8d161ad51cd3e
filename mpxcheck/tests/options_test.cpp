#include "main/options.h"

#include <gtest/gtest.h>

#include <regex>

#include "check_error.h"
#include "test_support.h"

namespace mpxcheck {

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
    // A live stream from standard input, for an hour, as JSON Lines against a limit.
    {"stream",
     {"-", "--duration=3600", "--json", "--power-limit", "0", "--channel", "1"},
     "",
     [](Options& o) {
       o.input_paths = {"-"};
       o.duration_s = 3600;
       o.json = true;
       o.power_limit_dbr = 0;
       o.channel = 1;
     }},
    // After "--" every word is a file, even one that starts with '-' or is "--" itself.
    {"end_of_options",
     {"--json", "--", "-odd.wav", "--json", "--"},
     "",
     [](Options& o) {
       o.input_paths = {"-odd.wav", "--json", "--"};
       o.json = true;
     }},
    // A lone '-' is a file name, as before.
    {"lone_dash_is_a_file", {"-"}, "", [](Options& o) { o.input_paths = {"-"}; }},
    // Numbers are read as mpxtone and mpxset read them: a sign and hexadecimal are taken.
    {"number_spellings",
     {"a.wav", "--channel", "+2", "--start=+0x1p1", "--deviation-khz", "5e1"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.channel = 2;
       o.start_s = 2;
       o.deviation_khz = 50;
     }},
    {"channel_with_equals",
     {"--channel=1", "a.wav"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.channel = 1;
     }},
    // Help and version need no file, and take no notice of a missing one.
    {"help", {"--help"}, "", [](Options& o) { o.help = true; }},
    {"version", {"--version"}, "", [](Options& o) { o.version = true; }},
    {"version_short", {"-V"}, "", [](Options& o) { o.version = true; }},
    // One part of the recording, in both spellings; a start of 0 and an end alone are allowed.
    {"start_and_end",
     {"a.wav", "--start", "12.5", "--end=20"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.start_s = 12.5;
       o.end_s = 20;
     }},
    {"start_zero",
     {"a.wav", "--start=0"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.start_s = 0;
     }},
    {"end_only",
     {"--end", "3", "a.wav"},
     "",
     [](Options& o) {
       o.input_paths = {"a.wav"};
       o.end_s = 3;
     }},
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
    // A proof of performance: the de-emphasis, its limits and its page.
    {"proof",
     {"rec.wav", "--deemphasis", "75", "--response-tolerance=0.5", "--max-thd-n", "0.1",
      "--min-crosstalk", "40", "--min-snr=60", "--report", "proof.html"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.deemphasis_us = 75;
       o.response_tolerance_db = 0.5;
       o.max_thd_n_percent = 0.1;
       o.min_crosstalk_db = 40;
       o.min_snr_db = 60;
       o.report_path = "proof.html";
     }},
    // Full scale from the pilot, the deviation left at its default.
    {"calibrate_pilot",
     {"rec.wav", "--calibrate-pilot=9"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.calibrate_pilot_percent = 9;
     }},
    // The page's header rows in the order given, a value holding '=' kept whole.
    {"proof_page_header",
     {"rec.wav", "--report", "p.html", "--report-info", "Station=Radio One",
      "--report-info=Note=L=R at 1 kHz"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.report_path = "p.html";
       o.report_info = {{"Station", "Radio One"}, {"Note", "L=R at 1 kHz"}};
     }},
    // Without de-emphasis.
    {"no_deemphasis",
     {"rec.wav", "--deemphasis=0"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.deemphasis_us = 0;
     }},
    // The set recorded through the sound card alone, taken out of the correction.
    {"loopback",
     {"rec.wav", "--loopback", "card.wav"},
     "",
     [](Options& o) {
       o.input_paths = {"rec.wav"};
       o.loopback_path = "card.wav";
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
    // A flag given a value is refused as taking none, as mpxset words it.
    {"json_with_value", {"a.wav", "--json=yes"}, "--json takes no value"},
    {"help_with_value", {"a.wav", "--help=1"}, "--help takes no value"},
    // "--" with no file after it still leaves no file.
    {"end_of_options_without_file", {"--json", "--"}, "no input file given"},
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
    // A de-emphasis that no broadcast uses, proof limits out of range, a page without a name.
    {"deemphasis_60",
     {"a.wav", "--deemphasis", "60"},
     "--deemphasis needs 50, 75 or 0 (microseconds), not '60'"},
    {"thd_n_negative",
     {"a.wav", "--max-thd-n", "-1"},
     "--max-thd-n needs a THD+N limit from 0 to 100 %, not '-1'"},
    {"crosstalk_text",
     {"a.wav", "--min-crosstalk", "40dB"},
     "--min-crosstalk needs a number, not '40dB'"},
    {"snr_too_high",
     {"a.wav", "--min-snr", "250"},
     "--min-snr needs an S/N from 0 to 200 dB, not '250'"},
    {"tolerance_too_wide",
     {"a.wav", "--response-tolerance", "21"},
     "--response-tolerance needs a response tolerance from 0 to 20 dB, not '21'"},
    {"report_without_name", {"a.wav", "--report="}, "--report needs a file name"},
    // A header row needs a name before its '='; a page to head.
    {"report_info_without_name",
     {"a.wav", "--report", "p.html", "--report-info", "=Radio One"},
     "--report-info needs NAME=VALUE (for example Station=Radio One), not '=Radio One'"},
    {"report_info_without_equals",
     {"a.wav", "--report", "p.html", "--report-info", "Radio One"},
     "--report-info needs NAME=VALUE"},
    // The deviation full scale stands for is given or calibrated, never both.
    {"calibrate_pilot_and_deviation",
     {"a.wav", "--deviation-khz", "77", "--calibrate-pilot", "9"},
     "--calibrate-pilot and --deviation-khz both set what full scale stands for; give one"},
    {"calibrate_pilot_out_of_range",
     {"a.wav", "--calibrate-pilot", "0.5"},
     "--calibrate-pilot needs a pilot injection from 1 to 20 %, not '0.5'"},
    {"stream_with_calibration", {"-", "--calibrate-pilot", "9"}, "--calibrate-pilot needs a file"},
    {"report_info_without_page",
     {"a.wav", "--report-info", "Station=Radio One"},
     "--report-info belongs to --report"},
    {"reference_zero",
     {"a.wav", "--reference-hz=0"},
     "--reference-hz needs a frequency from 0.001 to 100000 Hz, not '0'"},
    {"reference_nan", {"a.wav", "--reference-hz=nan"}, "--reference-hz needs a number"},
    {"reference_without_value", {"a.wav", "--reference-hz"}, "--reference-hz needs a value"},
    // A part of the recording must be a real stretch of time from its start.
    {"start_negative",
     {"a.wav", "--start", "-1"},
     "--start needs a time from 0 s up (seconds from the start), not '-1'"},
    {"end_negative", {"a.wav", "--end=-0.5"}, "--end needs a time from 0 s up"},
    {"start_not_finite", {"a.wav", "--start", "inf"}, "--start needs a number, not 'inf'"},
    {"end_nan", {"a.wav", "--end", "nan"}, "--end needs a number, not 'nan'"},
    {"start_text", {"a.wav", "--start", "10s"}, "--start needs a number, not '10s'"},
    {"end_before_start",
     {"a.wav", "--start", "5", "--end", "2"},
     "--end 2 s is not after --start 5 s"},
    {"end_at_start", {"a.wav", "--start=5", "--end=5"}, "--end 5 s is not after --start 5 s"},
    {"start_without_value", {"a.wav", "--start"}, "--start needs a value"},
    // The played Settings come from one place, named by a file name.
    {"settings_and_manifest",
     {"a.wav", "--settings", "S", "--manifest", "m.json"},
     "--settings and --manifest both name the played Settings"},
    {"empty_settings_name", {"a.wav", "--settings="}, "--settings needs a file name"},
    {"empty_loopback_name", {"a.wav", "--loopback="}, "--loopback needs a file name"},
    {"loopback_without_value", {"a.wav", "--loopback"}, "--loopback needs a value"},
    {"empty_separation_plot_name",
     {"a.wav", "--plot-separation", ""},
     "--plot-separation needs a file name"},
    // Standard input ("-") is read alone, with the options of a live stream only; --duration is
    // for it alone, a number of seconds above 0.
    {"stream_and_file", {"-", "a.wav"}, "standard input ('-') is read alone"},
    {"stream_twice", {"-", "-"}, "standard input ('-') is read alone"},
    {"stream_with_plot",
     {"-", "--plot", "p.svg"},
     "--plot needs a file; it cannot be used with standard input ('-')"},
    {"stream_with_part", {"-", "--start", "5"}, "--start needs a file"},
    {"stream_with_manifest", {"--manifest=set.json", "-"}, "--manifest needs a file"},
    // A proof of performance is measured over a recorded set, never a live stream.
    {"stream_with_proof_page", {"-", "--report", "proof.html"}, "--report needs a file"},
    {"stream_with_proof_limit", {"-", "--min-snr", "60"}, "--min-snr needs a file"},
    {"duration_with_file",
     {"a.wav", "--duration", "60"},
     "--duration is for standard input ('-'); for a file give --end"},
    {"duration_zero",
     {"-", "--duration", "0"},
     "--duration needs a duration from 0.1 to 1e+09 s, not '0'"},
    // Shorter than the shortest signal a stream can be measured over: refused at once, not
    // blamed on the stream after it was read.
    {"duration_too_short_to_measure",
     {"-", "--duration", "0.05"},
     "--duration needs a duration from 0.1 to 1e+09 s, not '0.05'"},
    {"duration_text", {"-", "--duration", "1h"}, "--duration needs a number, not '1h'"},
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
    EXPECT_EQ(options.version, expected.version);
    EXPECT_EQ(options.start_s, expected.start_s);
    EXPECT_EQ(options.end_s, expected.end_s);
    EXPECT_EQ(options.deviation_khz, expected.deviation_khz);
    EXPECT_EQ(options.power_limit_dbr, expected.power_limit_dbr);
    EXPECT_EQ(options.plot_power_path, expected.plot_power_path);
    EXPECT_EQ(options.separation_plot_path, expected.separation_plot_path);
    EXPECT_EQ(options.min_separation_db, expected.min_separation_db);
    EXPECT_EQ(options.reference_hz, expected.reference_hz);
    EXPECT_EQ(options.settings_path, expected.settings_path);
    EXPECT_EQ(options.manifest_path, expected.manifest_path);
    EXPECT_EQ(options.loopback_path, expected.loopback_path);
    EXPECT_EQ(options.duration_s, expected.duration_s);
    EXPECT_EQ(options.deemphasis_us, expected.deemphasis_us);
    EXPECT_EQ(options.response_tolerance_db, expected.response_tolerance_db);
    EXPECT_EQ(options.max_thd_n_percent, expected.max_thd_n_percent);
    EXPECT_EQ(options.min_crosstalk_db, expected.min_crosstalk_db);
    EXPECT_EQ(options.min_snr_db, expected.min_snr_db);
    EXPECT_EQ(options.report_info, expected.report_info);
    EXPECT_EQ(options.calibrate_pilot_percent, expected.calibrate_pilot_percent);
    EXPECT_EQ(options.report_path, expected.report_path);
  }
}

// The options the usage line names ("--plot", "--json", ...).
std::vector<std::string> usage_options() {
  std::vector<std::string> names;
  const std::string usage = usage_text;
  const std::regex option("--[a-z-]+");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    names.push_back(it->str());
  }
  return names;
}

struct InfoCase {
  std::string name;
  std::vector<std::string> arguments;
  bool help = true;  // else the version
};

const std::vector<InfoCase> info_cases = {
    {"help_long", {"--help"}},
    {"help_short", {"-h"}},
    // Asking for help with a file that is not there reads no file.
    {"help_with_missing_file", {"missing.wav", "--help"}},
    {"version_long", {"--version"}, false},
    {"version_short", {"-V"}, false},
};

// Help and version go to standard output with exit status 0; the help describes each option the
// usage line names on a line of its own, and the exit statuses.
TEST(OptionsTest, HelpAndVersionOnStandardOutput) {
  ScratchDir scratch;
  for (const InfoCase& c : info_cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_mpxcheck(c.arguments, scratch);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    if (!c.help) {
      EXPECT_EQ(run.out, std::string("mpxcheck ") + MPXCHECK_VERSION + "\n");
      continue;
    }
    EXPECT_EQ(run.out.rfind("usage: mpxcheck FILE.wav... ", 0), 0u) << run.out;
    // Lines of at most 80 columns.
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(end - start, 80u) << run.out.substr(start, end - start);
    }
    for (const std::string& option : usage_options()) {
      // In the usage lines and described on a line of its own.
      const std::string usage_lines = run.out.substr(0, run.out.find("\nMeasures"));
      EXPECT_TRUE(std::regex_search(usage_lines, std::regex(option + "[ \\]]"))) << option;
      const std::regex described("\n  (-[a-zA-Z], )?" + option + " [^\n]*[a-z]");
      EXPECT_TRUE(std::regex_search(run.out, described)) << option << " not described in\n"
                                                         << run.out;
    }
    for (const char* text :
         {"--version", "Exit status 0", "1: out of tolerance", "2: could not analyse",
          "(default: 75)", "seconds from the file's start"}) {
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " missing in\n" << run.out;
    }
  }
}

}  // namespace

}  // namespace mpxcheck
