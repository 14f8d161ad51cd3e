/*
 * Checks read_settings_file, which reads six whitespace-separated fields from a stream into
 * GeneratorSettings: the output directory, three whole-second durations, and the phase and
 * amplitude corrections of the subcarrier. Each accepted case also compares the two-line
 * transcript written to the output stream. Each refused case compares the RunError message, which
 * names the field and quotes or shortens the text that was read. Both groups are tables checked in
 * one loop each, with SCOPED_TRACE naming the case.
 */
#include "run/settings_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/console.h"

namespace mpx {
namespace {

TEST(SettingsFile, FieldsAndMessages) {
  struct Case {
    const char* what;
    std::string text;
    std::string directory;
    std::int32_t lead_in, tone, lead_out;
    double phase, gain;
    std::string transcript;
  };
  // Fields may be split by newlines, spaces, tabs or CR LF, and words after the sixth field are
  // ignored; the transcript prints the corrections with three decimals, so 0.05 becomes " 0.050"
  // and -0.1 becomes "-0.100". In the last case 1 + 3726 + 1 = 3728 seconds, the most that is
  // accepted.
  const Case cases[] = {
      {"six lines", "D:\\tracks\n2\n30\n2\n0.05\n1.02\n", "D:\\tracks", 2, 30, 2, 0.05, 1.02,
       "Output to directory = D:\\tracks\nSubcarrier corrections =>  0.050 phase  1.020 "
       "amplitude\n"},
      {"one line", "D:\\tracks 2 30 2 0.05 1.02", "D:\\tracks", 2, 30, 2, 0.05, 1.02,
       "Output to directory = D:\\tracks\nSubcarrier corrections =>  0.050 phase  1.020 "
       "amplitude\n"},
      {"tabs and CR LF", "out\r\n\t1\r\n3\t1 -0.1 0.5 trailing words", "out", 1, 3, 1, -0.1, 0.5,
       "Output to directory = out\nSubcarrier corrections => -0.100 phase  0.500 amplitude\n"},
      // An explicit zero is a value: no silence, no tone, no difference signal.
      {"explicit zeros", "out 0 0 0 0 0", "out", 0, 0, 0, 0.0, 0.0,
       "Output to directory = out\nSubcarrier corrections =>  0.000 phase  0.000 amplitude\n"},
      // Numbers in every form the C library reads, each taking its whole field.
      {"signs, exponent, hexadecimal", "out +1 007 1 -1e-1 0x1p-1", "out", 1, 7, 1, -0.1, 0.5,
       "Output to directory = out\nSubcarrier corrections => -0.100 phase  0.500 amplitude\n"},
      {"total just inside", "out 1 3726 1 0 1", "out", 1, 3726, 1, 0.0, 1.0,
       "Output to directory = out\nSubcarrier corrections =>  0.000 phase  1.000 amplitude\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh GeneratorSettings for each case, so a field left unread cannot keep a value from an
    // earlier case.
    GeneratorSettings settings;
    std::istringstream in(c.text);
    std::ostringstream out;
    read_settings_file(settings, in, out);
    EXPECT_EQ(settings.output_directory, c.directory);
    EXPECT_EQ(settings.lead_in_seconds, c.lead_in);
    EXPECT_EQ(settings.tone_seconds, c.tone);
    EXPECT_EQ(settings.lead_out_seconds, c.lead_out);
    EXPECT_DOUBLE_EQ(settings.subcarrier_phase_correction, c.phase);
    EXPECT_DOUBLE_EQ(settings.subcarrier_amplitude_correction, c.gain);
    EXPECT_EQ(out.str(), c.transcript);
  }
}

TEST(SettingsFile, RefusedValues) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // 1 + 3727 + 1 = 3729 goes past the 3728-second limit; 4294967297 is 2^32 + 1. The 51-byte word
  // shows its first 40 bytes and its size; the 400-digit phase reads as a number but is out of
  // range, so it is shown without quotes; the escape byte is shown as \x1B.
  const Case cases[] = {
      {"negative lead-in", "out -1 30 2 0 1",
       "Settings field lead_in_seconds is -1: a duration cannot be negative"},
      {"negative lead-out", "out 1 30 -2 0 1",
       "Settings field lead_out_seconds is -2: a duration cannot be negative"},
      {"beyond 32 bits", "out 1 4294967297 1 0 1",
       "Settings field tone_seconds is 4294967297, which does not fit 32 bits"},
      {"total too long", "out 1 3727 1 0 1",
       "Settings durations add up to 3729 seconds: a WAV file holds at most 3728 seconds of "
       "this format (32-bit RIFF sizes)"},
      {"not-a-number phase", "out 1 1 1 nan 1",
       "Settings field subcarrier_phase_correction is nan, which is not a finite number"},
      {"infinite gain", "out 1 1 1 0 -inf",
       "Settings field subcarrier_amplitude_correction is -inf, which is not a finite number"},
      // Every field must be there: a missing one would stay zero and silently make an empty
      // file, or a file without its difference signal.
      {"empty file", "", "Settings field output_directory is missing: the file is empty or blank"},
      {"blank file", " \r\n\t\n",
       "Settings field output_directory is missing: the file is empty or blank"},
      {"directory only", "tracks\n",
       "Settings field lead_in_seconds is missing: the file ends after 1 of its 6 fields"},
      {"no amplitude correction", "out 1 30 1 0",
       "Settings field subcarrier_amplitude_correction is missing: the file ends after 5 of its 6 "
       "fields"},
      // A field must read wholly as its number; what was there is shown.
      {"5.5 as lead-in", "out 5.5 30 2 0.05 1.02",
       "Settings field lead_in_seconds is '5.5', which is not a whole number of seconds"},
      {"word as tone", "out 2 thirty 2 0.05 1.02",
       "Settings field tone_seconds is 'thirty', which is not a whole number of seconds"},
      {"broken phase", "out 1 1 1 nax 1.02",
       "Settings field subcarrier_phase_correction is 'nax', which is not a number"},
      {"decimal comma", "out 1 1 1 0 1,02",
       "Settings field subcarrier_amplitude_correction is '1,02', which is not a number"},
      // A long field is shortened, and a control character shown by its code.
      {"long word", "out 1 1 1 0 " + std::string(50, 'x') + "\x01",
       "Settings field subcarrier_amplitude_correction is '" + std::string(40, 'x') +
           "... (51 bytes)', which is not a number"},
      {"phase of 400 digits", "out 1 1 1 " + std::string(400, '7') + " 1",
       "Settings field subcarrier_phase_correction is " + std::string(40, '7') +
           "... (400 bytes), which is out of range"},
      {"control character", "out 1 1\x1b 1 0 1",
       "Settings field tone_seconds is '1\\x1B', which is not a whole number of seconds"},
  };
  // Each case must throw RunError; a normal return reaches ADD_FAILURE, and the whole message is
  // compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorSettings settings;
    std::istringstream in(c.text);
    std::ostringstream out;
    try {
      read_settings_file(settings, in, out);
      ADD_FAILURE() << "accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace mpx
