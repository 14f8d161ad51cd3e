// Finding the stretches of tone between silences from a record of block levels.
#include "analysis/stretches/tone_stretches.h"

#include <gtest/gtest.h>

namespace mpxcheck {

namespace {

// A level record built from runs of equal level: {level dBFS, blocks}.
struct LevelRun {
  double level_dbfs = 0;
  std::size_t blocks = 0;
};

std::vector<double> record(const std::vector<LevelRun>& runs) {
  std::vector<double> levels;
  for (const LevelRun& run : runs) levels.insert(levels.end(), run.blocks, run.level_dbfs);
  return levels;
}

constexpr std::size_t shortest = 5;

TEST(ToneStretches, SplitsAtDropsNotAtZeros) {
  struct Row {
    const char* name;
    std::vector<LevelRun> runs;
    std::vector<BlockRange> stretches;
  };
  const std::vector<Row> rows = {
      // Two tones with recorded noise (-90 dBFS) around them.
      {"noise_between",
       {{-90, 10}, {-8, 40}, {-90, 20}, {-9, 40}, {-90, 10}},
       {{10, 50}, {70, 110}}},
      // Digital silence (-300 dBFS) counts the same.
      {"digital_silence", {{-300, 10}, {-8, 40}, {-300, 20}, {-8, 40}}, {{10, 50}, {70, 110}}},
      // A 15 kHz tone that the chain made 12 dB quieter keeps its own stretch.
      {"quiet_tone", {{-90, 10}, {-8, 40}, {-90, 20}, {-20, 40}, {-90, 10}}, {{10, 50}, {70, 110}}},
      // A noisy recorder: -70 dBFS between the tones is still a gap, not a stretch of its own.
      {"noisy_gap", {{-70, 10}, {-8, 40}, {-70, 20}, {-8, 40}, {-70, 10}}, {{10, 50}, {70, 110}}},
      // A pilot-only lead-in 15 dB below the tone belongs to the tone's stretch.
      {"pilot_lead", {{-90, 10}, {-23, 20}, {-8, 40}, {-90, 10}}, {{10, 70}}},
      // A level step of 10 dB (a fade) stays one stretch.
      {"step", {{-90, 10}, {-8, 20}, {-18, 20}, {-90, 10}}, {{10, 50}}},
      // A tone filling the whole file.
      {"whole_file", {{-8, 30}}, {{0, 30}}},
      // A click shorter than the shortest stretch is left out.
      {"click", {{-90, 10}, {-8, 2}, {-90, 10}, {-8, 40}}, {{22, 62}}},
      // Silence alone: no stretch.
      {"silence", {{-95, 50}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<double> levels = record(row.runs);
    const std::vector<BlockRange> found = find_tone_stretches(levels, shortest);
    ASSERT_EQ(found.size(), row.stretches.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].first, row.stretches[i].first) << "stretch " << i;
      EXPECT_EQ(found[i].last, row.stretches[i].last) << "stretch " << i;
    }
  }
}

}  // namespace

}  // namespace mpxcheck
