/*
 * Formats a proof of performance as a plain-text report and as a JSON member. Every figure is
 * rendered through its schema entry, looked up by Key, which supplies the label and the number
 * format used by both outputs. proof_text writes a header and a fixed-width table with one row per
 * tone frequency. It follows them with the crosstalk, subcarrier, pilot and noise lines.
 * proof_json builds the points array and the noise object itself, then appends the remaining
 * figures after them in a fixed order.
 */
#include "reporting/proof_report.h"

#include <cmath>

#include "reporting/figure_schema.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// A figure in the proof's format, or n/a.
std::string figure_text(Key key, const std::optional<double>& value) {
  // Absent values print as n/a, so each column still gets an entry.
  return value ? shown_figure(figure(key).proof_format, *value) : "n/a";
}

// The text right-aligned in a column `width` characters wide.
std::string padded(const std::string& text, int width) {
  // Left-pads with spaces. Text as wide as the column or wider is returned unchanged and pushes
  // the later columns right. The width counts bytes, not characters.
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))),
                     ' ') +
         text;
}

std::string cell(Key key, const std::optional<double>& value, int width) {
  return padded(figure_text(key, value), width);
}

// THD+N in percent and in dB.
std::string distortion_cell(Key key, const std::optional<double>& percent) {
  // A missing value fills the full 22 characters that the two sub-columns would take, so the row
  // stays aligned.
  if (!percent) return cell(key, std::nullopt, 22);
  // 1 % becomes -40.0 dB; zero or negative percentages hit the 1e-12 floor, -240.0 dB.
  const double db = 20.0 * std::log10(std::max(*percent / 100.0, 1e-12));
  // 12 characters for the percentage plus 10 for the dB value, the same 22 as the missing case.
  return cell(key, *percent, 12) + padded(format_text("%.1f dB", db), 10);
}

// "crosstalk main into sub: 61.2 dB (Mono stretch)", from the stretch named; `note` follows the
// stretch's name.
std::string crosstalk_line(Key key, const std::optional<double>& db, const char* stretch,
                           const char* note = "") {
  // With a value, the line names the stretch it came from. Without one, the label is followed by
  // "n/a (no Mono stretch)" or the like.
  return std::string(figure(key).label) + ": " +
         (db ? figure_text(key, db) + " (" + stretch + " stretch" + note + ")"
             : "n/a (no " + std::string(stretch) + " stretch)") +
         "\n";
}

// "left 97.4 dB, right 97.1 dB, mono 100.2 dB"; "left -0.02 dBFS, right +0.07 dBFS"
std::string snr_text(std::initializer_list<FigureValue> values) {
  std::string text;
  for (const FigureValue& v : values) {
    // Entries are joined by a comma and a space, with nothing before the first.
    text += (text.empty() ? "" : ", ") + std::string(figure(v.key).label) + " " +
            figure_text(v.key, v.value);
  }
  return text;
}

}  // namespace

std::string proof_text(const Proof& proof) {
  // The de-emphasis appears in the header only for proofs taken from audio inputs.
  std::string out =
      "proof of performance (responses relative to " +
      figure_text(Key::reference_hz, proof.reference_hz) +
      (proof.from_audio_inputs
           ? ", after de-emphasis " + figure_text(Key::deemphasis_us, proof.deemphasis_us)
           : std::string()) +
      "; audio band 20 Hz to 15 kHz):\n";
  // The headings end where the columns below end, at widths of 14, 12, 12, 22, 22, 13 and 13
  // characters.
  out +=
      "     frequency   left resp  right resp            left THD+N           right THD+N"
      "   sep L to R   sep R to L\n";
  for (const ProofPoint& p : proof.points) {
    out += cell(Key::frequency_hz, p.frequency_hz, 14) +
           cell(Key::left_response_db, p.left_response_db, 12) +
           cell(Key::right_response_db, p.right_response_db, 12) +
           distortion_cell(Key::left_thd_n_percent, p.left_thd_n_percent) +
           distortion_cell(Key::right_thd_n_percent, p.right_thd_n_percent) +
           cell(Key::left_to_right_separation_db, p.left_to_right_separation_db, 13) +
           cell(Key::right_to_left_separation_db, p.right_to_left_separation_db, 13) + "\n";
  }
  // Input sensitivity is reported only for audio-input proofs, here and in the JSON.
  if (proof.from_audio_inputs) {
    out += "input sensitivity (the audio level for 100 % modulation, after de-emphasis): " +
           snr_text({{Key::left_input_sensitivity_dbfs, proof.left_input_sensitivity_dbfs},
                     {Key::right_input_sensitivity_dbfs, proof.right_input_sensitivity_dbfs}}) +
           "\n";
  }
  out += crosstalk_line(Key::crosstalk_main_to_sub_db, proof.crosstalk_main_to_sub_db, "Mono");
  out += crosstalk_line(Key::crosstalk_main_to_sub_quadrature_db,
                        proof.crosstalk_main_to_sub_quadrature_db, "Mono",
                        "; no decoder outputs it, not judged");
  out += crosstalk_line(Key::crosstalk_sub_to_main_db, proof.crosstalk_sub_to_main_db, "Antiphase");
  out += std::string(figure(Key::subcarrier_suppression_db).label) + ": " +
         figure_text(Key::subcarrier_suppression_db, proof.subcarrier_suppression_db) +
         ", residue " +
         figure_text(Key::subcarrier_residue_percent, proof.subcarrier_residue_percent) + "\n";
  out += "pilot: " + figure_text(Key::pilot_frequency_hz, proof.pilot_frequency_hz) +
         ", injection " + figure_text(Key::pilot_injection_percent, proof.pilot_injection_percent) +
         ", " + std::string(figure(Key::subcarrier_phase_deg).label) + " " +
         figure_text(Key::subcarrier_phase_deg, proof.subcarrier_phase_deg) + "\n";
  // Without a noise measurement, the text ends after this explanation.
  if (!proof.noise) {
    out +=
        "noise: not measured (no pilot-only stretch of at least 1 s; play the proof set's "
        "pilot-only file: noise is never taken from digital silence)\n";
    return out;
  }
  const ProofNoise& n = *proof.noise;
  // The file name goes through printable_utf8 before it joins the report.
  out += "noise (" + printable_utf8(n.file) + " at " + figure_text(Key::start_s, n.start_s) +
         ", de-emphasis " + figure_text(Key::deemphasis_us, proof.deemphasis_us) +
         ", 100 % sine as RMS):\n";
  out += "  S/N unweighted: " +
         snr_text({{Key::left_snr_db, n.left_snr_db},
                   {Key::right_snr_db, n.right_snr_db},
                   {Key::mono_snr_db, n.mono_snr_db}}) +
         "\n";
  out += "  S/N A-weighted: " +
         snr_text({{Key::left_snr_a_db, n.left_snr_a_db},
                   {Key::right_snr_a_db, n.right_snr_a_db},
                   {Key::mono_snr_a_db, n.mono_snr_a_db}}) +
         "\n";
  return out;
}

JsonMember proof_json(const Proof& proof) {
  std::string points = "[";
  // Each point becomes one object on its own indented line. The plain THD figures appear here but
  // not in the text table.
  for (std::size_t i = 0; i < proof.points.size(); ++i) {
    const ProofPoint& p = proof.points[i];
    points +=
        (i > 0 ? ",\n    " : "\n    ") +
        json_figures_object({{Key::frequency_hz, p.frequency_hz},
                             {Key::left_response_db, p.left_response_db},
                             {Key::right_response_db, p.right_response_db},
                             {Key::left_thd_n_percent, p.left_thd_n_percent},
                             {Key::right_thd_n_percent, p.right_thd_n_percent},
                             {Key::left_thd_percent, p.left_thd_percent},
                             {Key::right_thd_percent, p.right_thd_percent},
                             {Key::left_to_right_separation_db, p.left_to_right_separation_db},
                             {Key::right_to_left_separation_db, p.right_to_left_separation_db}});
  }
  // An empty list closes as [] on the same line; otherwise the bracket gets its own line.
  points += proof.points.empty() ? "]" : "\n  ]";
  const std::optional<ProofNoise>& n = proof.noise;
  // Reads one member of the noise measurement through a pointer to member, or gives nullopt when
  // there is none. Every noise figure is therefore passed on, measured or not.
  const auto noise_number = [&n](double ProofNoise::*member) -> std::optional<double> {
    if (!n) return std::nullopt;
    return (*n).*member;
  };
  std::vector<JsonMember> noise;
  add_json_figures(noise, {{Key::left_snr_db, noise_number(&ProofNoise::left_snr_db)},
                           {Key::right_snr_db, noise_number(&ProofNoise::right_snr_db)},
                           {Key::mono_snr_db, noise_number(&ProofNoise::mono_snr_db)},
                           {Key::left_snr_a_db, noise_number(&ProofNoise::left_snr_a_db)},
                           {Key::right_snr_a_db, noise_number(&ProofNoise::right_snr_a_db)},
                           {Key::mono_snr_a_db, noise_number(&ProofNoise::mono_snr_a_db)},
                           {Key::start_s, noise_number(&ProofNoise::start_s)}});
  // The file is written as a JSON string, or as the literal null when there is no noise
  // measurement.
  noise.push_back({"file", n ? json_string(n->file) : std::string("null")});
  std::vector<JsonMember> members;
  // Members are appended in the order they appear in the object.
  add_json_figures(members, {{Key::reference_hz, proof.reference_hz},
                             {Key::deemphasis_us, proof.deemphasis_us}});
  members.push_back({"points", points});
  if (proof.from_audio_inputs) {
    add_json_figures(members,
                     {{Key::left_input_sensitivity_dbfs, proof.left_input_sensitivity_dbfs},
                      {Key::right_input_sensitivity_dbfs, proof.right_input_sensitivity_dbfs}});
  }
  add_json_figures(members, {{Key::crosstalk_main_to_sub_db, proof.crosstalk_main_to_sub_db},
                             {Key::crosstalk_main_to_sub_quadrature_db,
                              proof.crosstalk_main_to_sub_quadrature_db},
                             {Key::crosstalk_sub_to_main_db, proof.crosstalk_sub_to_main_db},
                             {Key::subcarrier_suppression_db, proof.subcarrier_suppression_db},
                             {Key::subcarrier_residue_percent, proof.subcarrier_residue_percent},
                             {Key::pilot_frequency_hz, proof.pilot_frequency_hz},
                             {Key::pilot_injection_percent, proof.pilot_injection_percent},
                             {Key::subcarrier_phase_deg, proof.subcarrier_phase_deg}});
  // The noise object is written inline, and all members are nested under the key "proof".
  members.push_back({"noise", json_inline_object(noise)});
  return {"proof", json_object(members)};
}

}  // namespace mpxcheck
