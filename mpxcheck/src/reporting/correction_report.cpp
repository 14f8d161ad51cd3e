/*
 * Writes the alignment loop's Correction as the report's text section and as the JSON "correction"
 * object. A correction names its tones by index into the tones vector, through correction.tone and
 * an optional other_tone. Every lookup uses at(), so an index outside the vector throws
 * std::out_of_range. The helpers in the anonymous namespace serve both writers: disagreement_text
 * gives the same sentence to the text's "not correctable" line and to the JSON's not_correctable
 * member. correction_section_text lets a withheld reason take the place of the whole correction.
 */
#include "reporting/correction_report.h"

#include <complex>

#include "formats/settings_text.h"
#include "reporting/figure_schema.h"
#include "reporting/json_writer.h"
#include "reporting/tone_report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// "name: value unit", as a file's report prints a figure on its own line.
std::string figure_line(Key key, const std::optional<double>& value) {
  // The label and the file report's format come from the schema, so the figure prints here as it
  // does in a file's own report.
  return std::string(figure(key).label) + ": " + optional_text(value, figure(key).file_format) +
         "\n";
}

// Where the correction's tones are: one, or a left and a right one.
std::string correction_places(const std::vector<ToneStretch>& tones, const Correction& correction) {
  const ToneStretch& tone = tones.at(correction.tone);
  if (!correction.other_tone) return place_text(tone);
  const ToneStretch& other = tones.at(*correction.other_tone);
  // With two tones, the one on the left side is printed first, whichever of them correction.tone
  // is; the other is taken as the right.
  const bool left_first = side_of(tone) == Driven::left;
  return "left: " + place_text(left_first ? tone : other) +
         ", right: " + place_text(left_first ? other : tone);
}

// Why the left and right tones cannot both be corrected: what they measured, and the sum signal
// the chain puts on the subcarrier.
std::string disagreement_text(const std::vector<ToneStretch>& tones, const Correction& correction) {
  const ToneStretch& tone = tones.at(correction.tone);
  // Precondition: other_tone holds a value, since it is dereferenced unchecked. Both callers reach
  // this only when leak_limits is set.
  const ToneStretch& other = tones.at(*correction.other_tone);
  const MultiplexMeasurement& left =
      side_of(tone) == Driven::left ? tone.measurement : other.measurement;
  const MultiplexMeasurement& right =
      side_of(tone) == Driven::left ? other.measurement : tone.measurement;
  const auto both = [&](Key key, const std::optional<double>& l, const std::optional<double>& r) {
    return std::string(figure(key).label) + " " + optional_text(l, figure(key).file_format) +
           " and " + optional_text(r, figure(key).file_format);
  };
  // A missing leak reads as 0 in both parts. The real part is the share in phase with the
  // decoder's 38 kHz and the imaginary part the share in quadrature, as the two phrases below name
  // them.
  const std::complex<double> leak = correction.sum_leak_percent.value_or(0.0);
  const auto part = [](Key key, double value) {
    return optional_text(value, figure(key).file_format) + " " + std::string(figure(key).label);
  };
  return "the left and right tones disagree (" +
         both(Key::difference_gain_error_percent, left.difference_gain_error_percent,
              right.difference_gain_error_percent) +
         ", " +
         both(Key::subcarrier_phase_deg, left.subcarrier_phase_deg, right.subcarrier_phase_deg) +
         "): the chain puts the sum signal onto the subcarrier, " +
         part(Key::sum_leak_in_phase_percent, leak.real()) + " with the decoder's 38 kHz and " +
         part(Key::sum_leak_quadrature_percent, leak.imag()) +
         "; the part in phase decodes as crosstalk of opposite sign in the two tones, which no "
         "phase and amplitude correction undoes, so the correction lies between them";
}

}  // namespace

std::string correction_text(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction) {
  // No one-sided tone means no correction: a single n/a line and nothing else.
  if (!correction) return "correction: n/a (no tone in one channel only)\n";
  const ToneStretch& tone = tones.at(correction->tone);
  const SubcarrierTrim& played = correction->played.trim;
  // The tone's frequency is dereferenced without a check, so the tone the correction names must
  // have one.
  std::string out = "correction at " + format_text("%.3f Hz", *tone.measurement.tone_frequency_hz) +
                    " (" + correction_places(tones, *correction) + ")\n";
  // First the Settings values the set was played with, then their source. Like every string taken
  // from a file here, the source passes through printable_utf8 before it is printed.
  out += "played with: " + mpx::correction_text(played.phase_correction_rad) + " rad, " +
         mpx::correction_text(played.amplitude_correction) + " (" +
         printable_utf8(correction->played.source) + ")\n";
  out +=
      "phase correction: " + mpx::correction_text(correction->trim.phase_correction_rad) + " rad\n";
  out +=
      "amplitude correction: " + mpx::correction_text(correction->trim.amplitude_correction) + "\n";
  // A loopback measurement's phase and gain error are reported as taken out of the correction
  // printed above.
  if (correction->loopback) {
    out += "loopback (" + printable_utf8(correction->loopback_file) + "): " +
           named_text(Key::subcarrier_phase_deg, correction->loopback->subcarrier_phase_deg) +
           ", " +
           named_text(Key::difference_gain_error_percent,
                      correction->loopback->difference_gain_error_percent) +
           ", taken out of the correction\n";
  }
  if (correction->leak_limits) {
    out += "not correctable: " + printable_utf8(disagreement_text(tones, *correction)) + "\n";
  }
  // All three best-separation lines follow every correction, each on its own line, whether or not
  // a Settings line can be given.
  out += figure_line(Key::best_separation_db, correction->best_separation_db) +
         figure_line(Key::best_separation_left_to_right_db,
                     correction->best_separation_left_to_right_db) +
         figure_line(Key::best_separation_right_to_left_db,
                     correction->best_separation_right_to_left_db);
  // A problem with the line replaces the Settings line altogether, so the text never prints a line
  // mpxtone would not read. The user is told to enter the two corrections by hand instead.
  if (correction->settings_line_problem) {
    return out + "Settings: none: " + printable_utf8(*correction->settings_line_problem) +
           "; mpxtone would not read such a line, so type the phase and amplitude corrections "
           "above into the Settings file the set is made with\n";
  }
  return out + "Settings: " + printable_utf8(correction->settings_line) + "\n";
}

std::string correction_section_text(const AlignmentOutcome& outcome) {
  // A withheld reason wins even over a correction that is present.
  if (outcome.correction_withheld) {
    return "correction: n/a (" + printable_utf8(*outcome.correction_withheld) + ")\n";
  }
  return correction_text(outcome.tones, outcome.correction);
}

std::string correction_json(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction) {
  // This is the bare JSON null rather than an object, so the enclosing member reads "correction":
  // null.
  if (!correction) return "null";
  const ToneStretch& tone = tones.at(correction->tone);
  // A one-tone correction has no other tone, and other_file and other_start_s then come out as
  // null.
  const ToneStretch* other = correction->other_tone ? &tones.at(*correction->other_tone) : nullptr;
  const std::optional<std::complex<double>>& leak = correction->sum_leak_percent;
  // settings_line and settings_line_problem exclude each other: exactly one of them is null.
  // Unlike the text, a missing sum leak gives null for both of its parts rather than 0. The
  // members are written in the order listed here.
  return json_inline_object(
      {{"reference_hz", json_number(tone.measurement.tone_frequency_hz)},
       {"file", json_string(tone.file)},
       {"start_s", json_number(tone.start_s)},
       {"other_file", other ? json_string(other->file) : std::string("null")},
       {"other_start_s", json_number(other ? std::optional<double>(other->start_s) : std::nullopt)},
       {"played_settings", json_string(correction->played.source)},
       {"played_phase_correction_rad", json_number(correction->played.trim.phase_correction_rad)},
       {"played_amplitude_correction", json_number(correction->played.trim.amplitude_correction)},
       {"phase_correction_rad", json_number(correction->trim.phase_correction_rad)},
       {"amplitude_correction", json_number(correction->trim.amplitude_correction)},
       {"settings_line", correction->settings_line_problem
                             ? std::string("null")
                             : json_string(correction->settings_line)},
       {"settings_line_problem", correction->settings_line_problem
                                     ? json_string(*correction->settings_line_problem)
                                     : std::string("null")},
       json_figure(Key::best_separation_db, correction->best_separation_db),
       json_figure(Key::best_separation_left_to_right_db,
                   correction->best_separation_left_to_right_db),
       json_figure(Key::best_separation_right_to_left_db,
                   correction->best_separation_right_to_left_db),
       json_figure(Key::sum_leak_in_phase_percent,
                   leak ? std::optional<double>(leak->real()) : std::nullopt),
       json_figure(Key::sum_leak_quadrature_percent,
                   leak ? std::optional<double>(leak->imag()) : std::nullopt),
       {"not_correctable", correction->leak_limits
                               ? json_string(disagreement_text(tones, *correction))
                               : std::string("null")}});
}

}  // namespace mpxcheck
