#include "reporting/proof_report.h"

#include <cmath>

#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

std::string cell(const std::optional<double>& value, const char* format, int width) {
  const std::string text = value ? format_text(format, *value) : "n/a";
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))),
                     ' ') +
         text;
}

// THD+N in percent and in dB.
std::string distortion_cell(const std::optional<double>& percent) {
  if (!percent) return cell(std::nullopt, "", 22);
  const double db = 20.0 * std::log10(std::max(*percent / 100.0, 1e-12));
  return cell(*percent, "%.5f %%", 12) + cell(db, "%.1f dB", 10);
}

std::string figure_text(const std::optional<double>& value, const char* format) {
  return value ? format_text(format, *value) : "n/a";
}

}  // namespace

std::string proof_text(const Proof& proof) {
  std::string out = format_text(
      "proof of performance (responses relative to %.1f Hz; audio band 20 Hz to 15 kHz):\n",
      proof.reference_hz);
  out +=
      "     frequency   left resp  right resp            left THD+N           right THD+N"
      "   sep L to R   sep R to L\n";
  for (const ProofPoint& p : proof.points) {
    out += cell(p.frequency_hz, "%.1f Hz", 14) + cell(p.left_response_db, "%+.2f dB", 12) +
           cell(p.right_response_db, "%+.2f dB", 12) + distortion_cell(p.left_thd_n_percent) +
           distortion_cell(p.right_thd_n_percent) +
           cell(p.left_to_right_separation_db, "%.1f dB", 13) +
           cell(p.right_to_left_separation_db, "%.1f dB", 13) + "\n";
  }
  out += "crosstalk main into sub: " +
         (proof.crosstalk_main_to_sub_db
              ? format_text("%.1f dB (Mono stretch)", *proof.crosstalk_main_to_sub_db)
              : std::string("n/a (no Mono stretch)")) +
         "\n";
  out += "crosstalk sub into main: " +
         (proof.crosstalk_sub_to_main_db
              ? format_text("%.1f dB (Antiphase stretch)", *proof.crosstalk_sub_to_main_db)
              : std::string("n/a (no Antiphase stretch)")) +
         "\n";
  out += "38 kHz subcarrier suppression: " +
         figure_text(proof.subcarrier_suppression_db, "%.1f dB below 100 %%") + ", residue " +
         figure_text(proof.subcarrier_residue_percent, "%.4f %%") + "\n";
  out += "pilot: " + figure_text(proof.pilot_frequency_hz, "%.3f Hz") + ", injection " +
         figure_text(proof.pilot_injection_percent, "%.3f %%") + ", subcarrier phase " +
         figure_text(proof.subcarrier_phase_deg, "%.3f deg") + "\n";
  if (!proof.noise) {
    out +=
        "noise: not measured (no pilot-only stretch of at least 1 s; play the proof set's "
        "pilot-only file: noise is never taken from digital silence)\n";
    return out;
  }
  const ProofNoise& n = *proof.noise;
  out += format_text("noise (%s at %.3f s, de-emphasis %.0f us, 100 %% sine as RMS):\n",
                     printable_utf8(n.file).c_str(), n.start_s, proof.deemphasis_us);
  out += format_text("  S/N unweighted: left %.1f dB, right %.1f dB, mono %.1f dB\n", n.left_snr_db,
                     n.right_snr_db, n.mono_snr_db);
  out += format_text("  S/N A-weighted: left %.1f dB, right %.1f dB, mono %.1f dB\n",
                     n.left_snr_a_db, n.right_snr_a_db, n.mono_snr_a_db);
  return out;
}

JsonMember proof_json(const Proof& proof) {
  std::string points = "[";
  for (std::size_t i = 0; i < proof.points.size(); ++i) {
    const ProofPoint& p = proof.points[i];
    points += (i > 0 ? ",\n    " : "\n    ") +
              json_inline_object(
                  {{"frequency_hz", json_number(p.frequency_hz)},
                   {"left_response_db", json_number(p.left_response_db)},
                   {"right_response_db", json_number(p.right_response_db)},
                   {"left_thd_n_percent", json_number(p.left_thd_n_percent)},
                   {"right_thd_n_percent", json_number(p.right_thd_n_percent)},
                   {"left_thd_percent", json_number(p.left_thd_percent)},
                   {"right_thd_percent", json_number(p.right_thd_percent)},
                   {"left_to_right_separation_db", json_number(p.left_to_right_separation_db)},
                   {"right_to_left_separation_db", json_number(p.right_to_left_separation_db)}});
  }
  points += proof.points.empty() ? "]" : "\n  ]";
  const std::optional<ProofNoise>& n = proof.noise;
  const auto noise_number = [&n](double ProofNoise::*member) {
    return n ? json_number((*n).*member) : std::string("null");
  };
  const std::string noise =
      json_inline_object({{"left_snr_db", noise_number(&ProofNoise::left_snr_db)},
                          {"right_snr_db", noise_number(&ProofNoise::right_snr_db)},
                          {"mono_snr_db", noise_number(&ProofNoise::mono_snr_db)},
                          {"left_snr_a_db", noise_number(&ProofNoise::left_snr_a_db)},
                          {"right_snr_a_db", noise_number(&ProofNoise::right_snr_a_db)},
                          {"mono_snr_a_db", noise_number(&ProofNoise::mono_snr_a_db)},
                          {"start_s", noise_number(&ProofNoise::start_s)},
                          {"file", n ? json_string(n->file) : std::string("null")}});
  return {
      "proof",
      json_object({{"reference_hz", json_number(proof.reference_hz)},
                   {"deemphasis_us", json_number(proof.deemphasis_us)},
                   {"points", points},
                   {"crosstalk_main_to_sub_db", json_number(proof.crosstalk_main_to_sub_db)},
                   {"crosstalk_sub_to_main_db", json_number(proof.crosstalk_sub_to_main_db)},
                   {"subcarrier_suppression_db", json_number(proof.subcarrier_suppression_db)},
                   {"subcarrier_residue_percent", json_number(proof.subcarrier_residue_percent)},
                   {"pilot_frequency_hz", json_number(proof.pilot_frequency_hz)},
                   {"pilot_injection_percent", json_number(proof.pilot_injection_percent)},
                   {"subcarrier_phase_deg", json_number(proof.subcarrier_phase_deg)},
                   {"noise", noise}})};
}

}  // namespace mpxcheck
