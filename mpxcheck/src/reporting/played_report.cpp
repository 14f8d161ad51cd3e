/*
 * Turns an alignment outcome into report text and JSON members: where the played files came from,
 * the tones matched to stretches, the recorder's clock offset, a loopback correction and the
 * warnings. The text leaves out clock offsets under half a ppm and rounds the rest to a tenth, and
 * clock_pilot_text restates the pilot frequency by the player's clock with that same rounding. The
 * JSON always gives the unrounded offset, or null when it is unknown, and one object per tone.
 */
#include "reporting/played_report.h"

#include <cmath>

#include "reporting/figure_schema.h"
#include "reporting/tone_report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// A null name, as played_mode_name gives when no mode was matched, becomes JSON null.
std::string json_or_null(const char* text) { return text ? json_string(text) : "null"; }

// The clock lines are left out for an offset too small to matter (a generated file checked as
// written reads 0 ppm): 0.5 ppm moves the pilot by 0.01 Hz. The JSON always gives it.
constexpr double clock_shown_ppm = 0.5;

bool clock_shown(const AlignmentOutcome& outcome) { return clock_offset_shown(outcome.clock); }

}  // namespace

bool clock_offset_shown(const std::optional<ClockOffset>& clock) {
  // The sign is ignored, so a fast and a slow recorder are treated alike; exactly 0.5 ppm is
  // shown, and an absent offset never is.
  return clock && std::abs(clock->ppm) >= clock_shown_ppm;
}

std::string played_text(const ToneStretch& tone) {
  std::string out;
  // No mode name means no file was matched to the stretch, and the "played" part is left out; the
  // file name is made printable before it is written.
  if (const char* mode = played_mode_name(tone.played_mode)) {
    out += std::string(", played ") + mode + " (" + printable_utf8(tone.played_file) + ")";
  }
  if (tone.phase_ambiguous) out += ", ambiguous: which channel was played cannot be told";
  if (tone.several_tones) out += ", holds several tones";
  return out;
}

std::string played_report_text(const AlignmentOutcome& outcome) {
  std::string out;
  if (!outcome.played_source.empty()) {
    out += "played files: from " + printable_utf8(outcome.played_source) + "\n";
  }
  if (clock_shown(outcome)) {
    // Rounded to a tenth, e.g. 12.34 ppm gives "+12.3 ppm against 3 played tones (recorder fast)";
    // adding 0.0 turns a negative zero into a positive one.
    const double ppm = std::round(outcome.clock->ppm * 10.0) / 10.0;
    out += format_text("recorder clock: %+.1f ppm against %llu played tone%s%s\n", ppm + 0.0,
                       static_cast<unsigned long long>(outcome.clock->tone_count),
                       outcome.clock->tone_count == 1 ? "" : "s",
                       ppm > 0   ? " (recorder fast)"
                       : ppm < 0 ? " (recorder slow)"
                                 : "");
  }
  // Only stretches flagged as holding several tones get this note.
  for (const ToneStretch& tone : outcome.tones) {
    if (!tone.several_tones) continue;
    out += "note: the stretch at " + place_text(tone) +
           " holds several tones without silence between them (a set played without lead-in "
           "or lead-out); it could not be split: give the set's manifest (--manifest set.json) "
           "to split it by the files' lengths\n";
  }
  // Each warning is made printable before it is written.
  for (const std::string& warning : outcome.warnings)
    out += "warning: " + printable_utf8(warning) + "\n";
  return out;
}

std::string clock_pilot_text(const Analysis& analysis, const AlignmentOutcome& outcome) {
  // Empty unless the clock line is shown and the analysis found a pilot frequency.
  if (!clock_shown(outcome) || !analysis.multiplex || !analysis.multiplex->pilot_frequency_hz) {
    return "";
  }
  // The ppm is rounded exactly as in the clock line, so both lines give the same figure.
  return format_text(
      "pilot frequency by the player's clock: %.3f Hz (judged so; recorder clock %+.1f ppm)\n",
      played_clock_hz(*analysis.multiplex->pilot_frequency_hz, *outcome.clock),
      std::round(outcome.clock->ppm * 10.0) / 10.0 + 0.0);
}

std::vector<JsonMember> played_json(const AlignmentOutcome& outcome) {
  std::string loopback = "null";
  // Null unless there is a correction that holds loopback figures.
  if (outcome.correction && outcome.correction->loopback) {
    const Correction& c = *outcome.correction;
    loopback = json_inline_object(
        {{"file", json_string(c.loopback_file)},
         json_figure(Key::subcarrier_phase_deg, c.loopback->subcarrier_phase_deg),
         json_figure(Key::difference_gain_error_percent,
                     c.loopback->difference_gain_error_percent)});
  }
  // Each tone object goes on its own line indented four spaces and the closing bracket is indented
  // two; with no tones the array is just "[]".
  std::string played = "[";
  for (std::size_t i = 0; i < outcome.tones.size(); ++i) {
    const ToneStretch& tone = outcome.tones[i];
    played +=
        (i > 0 ? ",\n    " : "\n    ") +
        json_inline_object({{"mode", json_or_null(played_mode_name(tone.played_mode))},
                            {"file", tone.played_mode ? json_string(tone.played_file) : "null"},
                            {"frequency_hz", json_number(tone.played_frequency_hz)},
                            {"phase_ambiguous", tone.phase_ambiguous ? "true" : "false"},
                            {"several_tones", tone.several_tones ? "true" : "false"}});
  }
  played += outcome.tones.empty() ? "]" : "\n  ]";
  // Unlike the text, the offset is neither rounded nor held to the half-ppm threshold.
  return {
      {"played_from", outcome.played_source.empty() ? "null" : json_string(outcome.played_source)},
      {"played", played},
      {"clock_offset_ppm",
       json_number(outcome.clock ? std::optional(outcome.clock->ppm) : std::nullopt)},
      {"loopback", loopback},
      {"correction_withheld",
       outcome.correction_withheld ? json_string(*outcome.correction_withheld) : "null"},
      {"warnings", json_string_array(outcome.warnings)}};
}

}  // namespace mpxcheck
