// mpxset's command line, parsed in memory: the forms a script may use, and every refusal with
// the message that names the option.
#include "set/set_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"

namespace mpx {
namespace {

// Wraps parse_set_options so the tables can pass brace lists of argument views.
SetOptions parse(const std::vector<std::string_view>& arguments) {
  return parse_set_options(arguments);
}

TEST(SetOptions, LongShortAndAttachedForms) {
  struct Case {
    const char* what;
    std::vector<std::string_view> arguments;
    char mode;
    double level, frequency;
  };
  // "-l-3" shows that a value attached to a short option may start with a minus sign.
  const Case cases[] = {
      {"long, separate values",
       {"--mode", "L", "--level", "90", "--frequency", "1000"},
       'L',
       90,
       1000},
      {"long with =", {"--mode=r", "--level=12.5", "--frequency=15000"}, 'R', 12.5, 15000},
      {"short, separate values", {"-m", "A", "-l", "100", "-f", "50"}, 'A', 100, 50},
      {"short, attached values", {"-mM", "-l-3", "-f1"}, 'M', -3, 1},
      // Flags bundle; the first letter that takes a value takes the rest of the argument.
      {"bundled flags", {"-qml", "-l", "0x1p4", "-f", "95990"}, 'L', 16, 95990},
      {"whole hertz written as real", {"-m", "L", "-l", "1e2", "-f", "1000.0"}, 'L', 100, 1000},
      // "--" ends the options; nothing follows it here.
      {"end of options", {"-m", "L", "-l", "90", "-f", "1000", "--"}, 'L', 90, 1000},
      {"a later option wins", {"-m", "L", "-m", "R", "-l", "1", "-l", "2", "-f", "7"}, 'R', 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SetOptions options = parse(c.arguments);
    EXPECT_EQ(options.action, SetAction::Run);
    // ASSERT_TRUE returns from the whole test body, so an empty optional is never dereferenced,
    // but the later cases are then skipped.
    ASSERT_TRUE(options.mode_letter);
    EXPECT_EQ(*options.mode_letter, c.mode);
    ASSERT_TRUE(options.level_percent);
    EXPECT_DOUBLE_EQ(*options.level_percent, c.level);
    ASSERT_TRUE(options.frequency_hz);
    EXPECT_DOUBLE_EQ(*options.frequency_hz, c.frequency);
  }
}

TEST(SetOptions, SettingsFieldsSetsAndFlags) {
  const SetOptions options =
      parse({"--set", "separation", "-d", "out dir", "--lead-in", "0", "-t", "3", "--lead-out=1",
             "--phase", "-0.25", "--amplitude", "0.9", "--settings", "other/Settings", "-q"});
  EXPECT_EQ(options.set, "separation");
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.settings_path, "other/Settings");
  const SettingsOverrides& fields = options.overrides;
  EXPECT_EQ(fields.output_directory, "out dir");
  EXPECT_EQ(fields.lead_in_seconds, 0);
  EXPECT_EQ(fields.tone_seconds, 3);
  EXPECT_EQ(fields.lead_out_seconds, 1);
  EXPECT_EQ(fields.subcarrier_phase_correction, -0.25);
  EXPECT_EQ(fields.subcarrier_amplitude_correction, 0.9);
  // All six fields are given here, so gives_every_field is true; the second command line gives no
  // --amplitude and gets false.
  EXPECT_TRUE(gives_every_field(fields));
  EXPECT_FALSE(gives_every_field(
      parse({"-m", "C", "-d", "x", "--lead-in", "1", "-t", "1", "--lead-out", "1", "--phase", "0"})
          .overrides));

  // "-o -" sets to_standard_output; calibration mode needs no level, so level_percent stays empty.
  const SetOptions to_stdout = parse({"-m", "C", "-o", "-"});
  EXPECT_TRUE(to_stdout.to_standard_output);
  EXPECT_FALSE(to_stdout.level_percent);
}

TEST(SetOptions, HelpAndVersionNeedNothingElse) {
  EXPECT_EQ(parse({"--help"}).action, SetAction::Help);
  // Help is returned even though -m L comes without the level and frequency that a run would
  // require.
  EXPECT_EQ(parse({"-m", "L", "-h"}).action, SetAction::Help);
  EXPECT_EQ(parse({"-V"}).action, SetAction::Version);
  // With --version first and --help after, the action is Version.
  EXPECT_EQ(parse({"--version", "--help"}).action, SetAction::Version);
  // rfind with position 0 can only match at the start, so this checks that the text begins with
  // "mpxset ".
  EXPECT_EQ(version_text().rfind("mpxset ", 0), 0u);
  // One screen: at most 24 lines of at most 80 columns.
  const std::string usage = usage_text();
  std::size_t lines = 0, start = 0;
  // Counts only lines ending in '\n'; end - start is the line length in bytes without the newline,
  // and a last line without a newline would be neither counted nor measured.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    ++lines;
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  EXPECT_LE(lines, 24u);
}

TEST(SetOptions, Refusals) {
  // 300 bytes, long enough that the message shows only message_excerpt of it.
  const std::string long_argument(300, 'x');
  struct Case {
    const char* what;
    std::vector<std::string_view> arguments;
    std::string message;
  };
  // A value shown in quotes could not be read as a number at all; one shown without quotes was
  // read and then refused by value, as with inf, 2e9 or 1000.5. So level -nan is read and refused
  // as not finite, while frequency nan is quoted as not a number. A level of 0 % is refused for
  // the audio set because 20·log10(0) has no finite dBFS value.
  const Case cases[] = {
      // Numbers: the whole argument must be one.
      {"level not a number",
       {"-m", "L", "--level", "x9", "-f", "1000"},
       "--level: 'x9' is not a number"},
      {"level with trailing text",
       {"-m", "L", "-l", "90%", "-f", "1000"},
       "--level: '90%' is not a number"},
      {"level with a leading blank",
       {"-m", "L", "-l", " 90", "-f", "1000"},
       "--level: ' 90' is not a number"},
      {"empty level", {"-m", "L", "--level=", "-f", "1000"}, "--level: '' is not a number"},
      {"level infinite",
       {"-m", "L", "-l", "inf", "-f", "1000"},
       "--level: inf is not a finite number of percent"},
      {"level nan",
       {"-m", "L", "-l", "-nan", "-f", "1000"},
       "--level: -nan is not a finite number of percent"},
      {"level out of range",
       {"-m", "L", "-l", "2e9", "-f", "1000"},
       "--level: 2e9 percent is out of range (at most 1e+09 either way)"},
      // Shown as typed: rounded, it would read as the limit itself.
      {"level just past the limit",
       {"-m", "L", "-l", "1000000000.1", "-f", "1000"},
       "--level: 1000000000.1 percent is out of range (at most 1e+09 either way)"},
      {"level of too many digits",
       {"-m", "L", "-l", "1e400", "-f", "1000"},
       "--level: 1e400 percent is out of range (at most 1e+09 either way)"},
      {"very long argument",
       {"-m", "L", "-l", std::string_view(long_argument), "-f", "1000"},
       "--level: '" + message_excerpt(long_argument) + "' is not a number"},
      {"frequency not a number",
       {"-m", "L", "-l", "90", "-f", "1k"},
       "--frequency: '1k' is not a number"},
      {"frequency with a fraction",
       {"-m", "L", "-l", "90", "-f", "1000.5"},
       "--frequency: 1000.5 Hz is not a whole number of hertz"},
      {"frequency too high",
       {"-m", "L", "-l", "90", "-f", "96000"},
       "--frequency: 96000 Hz is outside 1 to 95990 Hz"},
      {"frequency zero",
       {"-m", "L", "-l", "90", "-f", "0"},
       "--frequency: 0 Hz is outside 1 to 95990 Hz"},
      {"frequency nan", {"-m", "L", "-l", "90", "-f", "nan"}, "--frequency: 'nan' is not a number"},
      {"tone with a fraction",
       {"-m", "C", "-t", "2.5"},
       "--tone: '2.5' is not a whole number of seconds"},
      {"negative lead-in",
       {"-m", "C", "--lead-in", "-1"},
       "--lead-in: -1 seconds: a duration cannot be negative"},
      {"lead-out beyond 32 bits",
       {"-m", "C", "--lead-out", "4294967296"},
       "--lead-out: 4294967296 seconds does not fit 32 bits"},
      {"phase not a number", {"-m", "C", "--phase", "0,1"}, "--phase: '0,1' is not a number"},
      {"amplitude infinite",
       {"-m", "C", "--amplitude", "infinity"},
       "--amplitude: infinity is not a finite number"},
      // Mode letters.
      {"mode outside the table",
       {"-m", "X"},
       "--mode: 'X' is not one of M (Mono), L (Left), R (Right), A (Antiphase) or C (Check)"},
      {"mode as a word",
       {"--mode", "Left"},
       "--mode: 'Left' is not one of M (Mono), L (Left), R (Right), A (Antiphase) or C (Check)"},
      // Options and values.
      {"unknown long option",
       {"-m", "C", "--levle", "90"},
       "unknown option '--levle' (see --help)"},
      {"unknown short option", {"-m", "C", "-x"}, "unknown option '-x' (see --help)"},
      {"missing value at the end",
       {"-m", "L", "-l", "90", "--frequency"},
       "--frequency: needs a value"},
      {"missing short value at the end", {"-m"}, "--mode: needs a value"},
      {"value given to a flag", {"-m", "C", "--quiet=yes"}, "--quiet: takes no value"},
      {"stray argument", {"-m", "C", "extra"}, "unexpected argument 'extra' (see --help)"},
      {"lone dash", {"-m", "C", "-"}, "unexpected argument '-' (see --help)"},
      // "--" ends the options; mpxset takes no other words, so one after it is refused even
      // when it reads as an option.
      {"option after the end of options",
       {"-m", "C", "--", "-q"},
       "unexpected argument '-q' (see --help)"},
      {"second end of options", {"-m", "C", "--", "--"}, "unexpected argument '--' (see --help)"},
      {"output to a file name",
       {"-m", "C", "-o", "x.wav"},
       "--output: 'x.wav' is not '-' (standard output); files go to the output directory "
       "(--output-dir)"},
      {"empty output folder",
       {"-m", "C", "--output-dir="},
       "--output-dir: the folder name is empty"},
      // What a run needs.
      {"nothing to do", {"-q"}, "give --mode for one file or --set for a set (see --help)"},
      {"tone mode without level",
       {"-m", "L", "-f", "1000"},
       "--level: mode L needs a level in percent"},
      {"tone mode without frequency",
       {"-m", "M", "-l", "90"},
       "--frequency: mode M needs a frequency in hertz"},
      {"calibration with a level",
       {"-m", "c", "-l", "90"},
       "--level: the calibration file (mode C) takes no level"},
      {"set and mode",
       {"--set", "separation", "-m", "L"},
       "--set: cannot be combined with --mode (a set gives each file's mode)"},
      {"set and frequency",
       {"--set", "separation", "-f", "1000"},
       "--frequency: belongs to --mode (a set gives each frequency)"},
      // The audio set's level is in dBFS: none at 0 % or below.
      {"audio set at 0 %",
       {"--set", "proof-audio", "-l", "0"},
       "--level: 0 percent: the audio set's level is in dBFS and needs a level above 0 (its "
       "silence file is in the set)"},
      {"rate for a multiplex set",
       {"--set", "proof", "--rate", "48000"},
       "--rate: only the audio set (--set proof-audio) takes a rate; the multiplex files are "
       "192000 Hz"},
      {"rate outside the list",
       {"--set", "proof-audio", "--rate=22050"},
       "--rate: '22050' is not one of 44100, 48000, 96000, 192000 (frames per second)"},
      {"set to standard output",
       {"--set", "separation", "-o", "-"},
       "--output: standard output takes one file, not a set"},
  };
  // Each case must throw UsageError with exactly this message; a normal return reaches
  // ADD_FAILURE, and any other exception type leaves the loop and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parse(c.arguments);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace mpx
