// Sets: the built-in separation set, and set files read in memory, with each refusal naming
// its line.
#include "set/set_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "set/set_options.h"
#include "set/signal_writer.h"

namespace mpx {
namespace {

// Reads the text through an istringstream under the name my.set, so every refusal message below
// starts with "set file 'my.set'".
std::vector<SetEntry> parse_text(const std::string& text) {
  std::istringstream in(text);
  return parse_set_file(in, "my.set");
}

TEST(SetList, SeparationSetFileNames) {
  GeneratorSettings base;
  base.output_directory = "out";
  std::vector<std::string> names;
  // Only full_path is kept from each entry's settings, so the comparison checks the order, the
  // count (17) and the naming of the built-in set in one go, with the "out" directory from base as
  // prefix.
  for (const auto& entry : separation_set()) names.push_back(settings_for(base, entry).full_path);
  const std::vector<std::string> expected = {
      "out/MPX_L050Hz090dBd24bit.wav",    "out/MPX_L100Hz090dBd24bit.wav",
      "out/MPX_L400Hz090dBd24bit.wav",    "out/MPX_L1000Hz090dBd24bit.wav",
      "out/MPX_L05k000Hz090dBd24bit.wav", "out/MPX_L10k000Hz090dBd24bit.wav",
      "out/MPX_L15k000Hz090dBd24bit.wav", "out/MPX_R050Hz090dBd24bit.wav",
      "out/MPX_R100Hz090dBd24bit.wav",    "out/MPX_R400Hz090dBd24bit.wav",
      "out/MPX_R1000Hz090dBd24bit.wav",   "out/MPX_R05k000Hz090dBd24bit.wav",
      "out/MPX_R10k000Hz090dBd24bit.wav", "out/MPX_R15k000Hz090dBd24bit.wav",
      "out/MPX_M1000Hz090dBd24bit.wav",   "out/MPX_A1000Hz090dBd24bit.wav",
      "out/MPXcalibration.wav",
  };
  EXPECT_EQ(names, expected);
  // The name is matched case for case: "separation" is a built-in set, "Separation" is not.
  EXPECT_TRUE(builtin_set("separation"));
  EXPECT_FALSE(builtin_set("Separation"));
}

TEST(SetList, ProofSetIsTheSeparationTonesAndThePilotAlone) {
  std::vector<SetEntry> tones = separation_set();
  // Asserting that the last entry is the calibration file before pop_back keeps the comparison
  // from running on lists shifted by one.
  ASSERT_EQ(tones.back().mode_letter, 'C');
  tones.pop_back();  // the calibration file is never played through a chain
  const std::vector<SetEntry> proof = proof_set();
  // The proof set is the separation tones in the same order plus one extra entry at the end: 16 +
  // 1 = 17.
  ASSERT_EQ(proof.size(), tones.size() + 1);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    // SCOPED_TRACE labels any failure with the index, so a mismatch shows which entry differs.
    SCOPED_TRACE(i);
    EXPECT_EQ(proof[i].mode_letter, tones[i].mode_letter);
    EXPECT_EQ(proof[i].level_percent, tones[i].level_percent);
    EXPECT_EQ(proof[i].frequency_hz, tones[i].frequency_hz);
  }
  // Mono at 0 %: the pilot and the dither alone, for the noise measurement.
  EXPECT_EQ(proof.back().mode_letter, 'M');
  EXPECT_EQ(proof.back().level_percent, 0.0);
  EXPECT_TRUE(builtin_set("proof"));
}

TEST(SetList, ReadsLinesCommentsAndBlanks) {
  // The text mixes a comment line, an empty line, a trailing comment, tab separators, a lowercase
  // r ending in CR LF, a C line with no fields, a blank line and a last line with no newline whose
  // level is a hexadecimal float.
  const auto set = parse_text(
      "# stereo check\n"
      "\n"
      "L 90 1000   # left first\n"
      "\tr\t90\t15000\r\n"
      "C\n"
      "   \n"
      "M 0x1p6 50");
  // Seven physical lines give four entries; comment, empty and blank lines add none.
  ASSERT_EQ(set.size(), 4u);
  // A byte-order mark before the first line, as some Windows editors write it.
  const auto marked = parse_text("\xEF\xBB\xBFL 90 1000\nC\n");
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[0].mode_letter, 'L');
  EXPECT_EQ(set[0].mode_letter, 'L');
  EXPECT_EQ(set[0].level_percent, 90);
  EXPECT_EQ(set[0].frequency_hz, 1000);
  EXPECT_EQ(set[0].line, 3);
  // The lowercase r is stored as the uppercase letter R.
  EXPECT_EQ(set[1].mode_letter, 'R');
  EXPECT_EQ(set[1].frequency_hz, 15000);
  EXPECT_EQ(set[2].mode_letter, 'C');
  EXPECT_EQ(set[2].line, 5);
  // 0x1p6 is 1 × 2^6 = 64, read as a level like any decimal.
  EXPECT_EQ(set[3].level_percent, 64);
  EXPECT_EQ(set[3].line, 7);
}

TEST(SetList, Refusals) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"bad mode", "L 90 1000\nX 90 1000\n",
       "set file 'my.set' line 2: mode: 'X' is not one of M (Mono), L (Left), R (Right), "
       "A (Antiphase) or C (Check)"},
      {"level not a number", "L 90 1000\nL 9O 1000\n",
       "set file 'my.set' line 2: level: '9O' is not a number"},
      {"fractional frequency", "R 90 1000.5",
       "set file 'my.set' line 1: frequency: 1000.5 Hz is "
       "not a whole number of hertz"},
      {"level missing", "\n\nM 90\n",
       "set file 'my.set' line 3: mode M needs a level and a frequency (MODE LEVEL FREQUENCY), "
       "found 2 fields"},
      {"a field too many", "A 90 1000 5\n",
       "set file 'my.set' line 1: mode A needs a level and a frequency (MODE LEVEL FREQUENCY), "
       "found 4 fields"},
      {"calibration with a level", "C 90\n",
       "set file 'my.set' line 1: the calibration file (mode C) takes no level or frequency"},
      {"only comments", "# nothing yet\n\n",
       "set file 'my.set' lists no file (one a line: MODE [LEVEL FREQUENCY])"},
      {"empty", "", "set file 'my.set' lists no file (one a line: MODE [LEVEL FREQUENCY])"},
      // Only the first line may start with the mark.
      {"byte-order mark on a later line", "C\n\xEF\xBB\xBFL 90 1000\n",
       "set file 'my.set' line 2: mode: '\xEF\xBB\xBFL' is not one of M (Mono), L (Left), "
       "R (Right), A (Antiphase) or C (Check)"},
  };
  // Each case must throw UsageError; a normal return reaches ADD_FAILURE, and the whole message,
  // line number included, is compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parse_text(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace mpx
