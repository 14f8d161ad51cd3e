/*
 * Renders the proof of performance as a single HTML page with its style sheet inline.
 * render_proof_html writes the sections in a fixed order: header and calibration, version and
 * verdict, any failures and warnings, then the per-frequency table with its limits line. The
 * crosstalk, pilot and noise figures follow, then the charts, the correction text and the files.
 * Each figure is formatted with its schema html_format by marked() and written by cell(), which
 * adds a pass or fail class and sign when a limit applies. Names, files and messages from the page
 * are passed through escaped() before they are written.
 */
#include "reporting/html_report.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "analysis/dsp/broadcast.h"
#include "reporting/figure_schema.h"
#include "reporting/played_report.h"
#include "reporting/proof_plots.h"
#include "reporting/svg_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// A4 is 210 mm wide, Letter 216 mm: 12 mm margins leave 186 mm on either, which the page's
// 180 mm of content fits; no page size is set, so the printer's own paper is used.
constexpr const char* style =
    "@page { margin: 12mm; }\n"
    "body { font-family: sans-serif; font-size: 10pt; max-width: 180mm; margin: 0 auto; "
    "color: #000; }\n"
    "h1 { font-size: 16pt; margin: 0 0 4pt; } h2 { font-size: 12pt; margin: 12pt 0 4pt; }\n"
    "table { border-collapse: collapse; width: 100%; page-break-inside: avoid; }\n"
    "th, td { border: 1px solid #999; padding: 2pt 4pt; text-align: right; }\n"
    "td { white-space: nowrap; }\n"
    "th { background: #eee; } td.text, th.text { text-align: left; }\n"
    ".pass { color: #060; } .fail { color: #b00; font-weight: bold; } .none { color: #666; }\n"
    "figure { margin: 6pt 0; page-break-inside: avoid; } svg { width: 100%; height: auto; }\n"
    "code, pre { font-size: 8.5pt; word-break: break-all; white-space: pre-wrap; }\n"
    "section { page-break-inside: avoid; }\n"
    "table.info { width: auto; margin: 4pt 0; } table.info th { min-width: 30mm; }\n"
    "p.signature { margin-top: 10pt; } .blank { display: inline-block; width: 70mm; "
    "border-bottom: 1px solid #000; margin-right: 8mm; } .blank.short { width: 35mm; }\n";

// HTML text needs the same escaping as SVG text, so the page reuses svg_escaped.
std::string escaped(const std::string& text) { return svg_escaped(text); }

// A figure with its mark against a limit: "pass", "fail" or "none" (no limit, or no figure).
struct Marked {
  std::string text;
  // The mark doubles as the cell's CSS class: pass, fail and none are the three classes the style
  // sheet colours.
  std::string mark = "none";
};

// The figure in the page's format, marked when `within` says how it stands against a limit.
Marked marked(Key key, const std::optional<double>& value, std::optional<bool> within = {}) {
  // A missing value is shown as n/a with no mark, even where a limit is set.
  if (!value) return {"n/a", "none"};
  Marked m{format_text(figure(key).html_format, *value), "none"};
  // An unknown standing, when there is no limit, leaves the figure unmarked.
  if (within) m.mark = *within ? "pass" : "fail";
  return m;
}

std::string cell(const Marked& m) {
  // A passing cell gets a check mark after the figure and a failing cell a cross; an unmarked cell
  // gets nothing.
  const std::string sign = m.mark == "pass" ? " \u2713" : m.mark == "fail" ? " \u2717" : "";
  return "<td class=\"" + m.mark + "\">" + escaped(m.text) + sign + "</td>";
}

std::optional<bool> within_tolerance(const std::optional<double>& value,
                                     const std::optional<double>& tolerance) {
  if (!value || !tolerance) return std::nullopt;
  // The value is rounded to hundredths before the test and its sign is dropped, so the band is
  // symmetric. With ±0.5 dB, 0.504 rounds to 0.50 and passes, while -0.506 rounds to 0.51 and
  // fails.
  return std::abs(std::round(*value * 100.0) / 100.0) <= *tolerance;
}

std::optional<bool> at_most(const std::optional<double>& value, const std::optional<double>& max) {
  if (!value || !max) return std::nullopt;
  // THD+N is compared without rounding.
  return *value <= *max;
}

std::optional<bool> at_least(const std::optional<double>& value, const std::optional<double>& min) {
  if (!value || !min) return std::nullopt;
  // Separation is rounded to tenths before the test: with a 40 dB minimum, 39.96 becomes 40.0 and
  // passes, while 39.94 becomes 39.9 and fails.
  return std::round(*value * 10.0) / 10.0 >= *min;
}

std::string limits_line(const ProofPage& page) {
  // The pilot and 38 kHz limits are always listed; each optional limit is added only when it is
  // set.
  std::string text =
      std::string("Limits: pilot 19000 \u00b1 2 Hz, injection ") +
      (page.calibrated_pilot_percent ? "not judged (the calibration's reference)" : "8 to 10 %") +
      ", 38 kHz carrier below 1 %";
  if (page.limits.response_tolerance_db) {
    text += format_text(", response \u00b1%g dB", *page.limits.response_tolerance_db);
  }
  if (page.limits.max_thd_n_percent) {
    text += format_text(", THD+N at most %g %%", *page.limits.max_thd_n_percent);
  }
  // The separation limit is the page's own rather than one of page.limits.
  if (page.min_separation_db)
    text += format_text(", separation at least %g dB", *page.min_separation_db);
  if (page.limits.min_crosstalk_db) {
    text += format_text(", crosstalk at least %g dB", *page.limits.min_crosstalk_db);
  }
  if (page.limits.min_snr_db) text += format_text(", S/N at least %g dB", *page.limits.min_snr_db);
  // The caller escapes the whole line.
  return text + ". \u2713 within, \u2717 outside its limit.";
}

std::string proof_table(const ProofPage& page) {
  const Proof& proof = *page.proof;
  // Each column's limit under its name.
  const auto head = [](const std::string& name, const std::string& limit) {
    // The name is written raw because the separation names carry an HTML arrow entity; only the
    // limit is escaped.
    return "<th>" + name + (limit.empty() ? "" : "<br>" + escaped(limit)) + "</th>";
  };
  const std::string response_limit =
      page.limits.response_tolerance_db
          ? format_text("\u00b1%g dB", *page.limits.response_tolerance_db)
          : "";
  const std::string thd_limit = page.limits.max_thd_n_percent
                                    ? format_text("\u2264 %g %%", *page.limits.max_thd_n_percent)
                                    : "";
  const std::string separation_limit =
      page.min_separation_db ? format_text("\u2265 %g dB", *page.min_separation_db) : "";
  std::string html = "<table><tr><th>frequency</th>" + head("left response", response_limit) +
                     head("right response", response_limit) + head("left THD+N", thd_limit) +
                     head("right THD+N", thd_limit) +
                     head("separation L&#8594;R", separation_limit) +
                     head("separation R&#8594;L", separation_limit) + "</tr>\n";
  // One row per proof point, in the order of proof.points; the frequency cell is never marked.
  for (const ProofPoint& p : proof.points) {
    // Each lambda pairs a figure with the test its column is judged by.
    const auto thd = [&](Key key, const std::optional<double>& v) {
      return marked(key, v, at_most(v, page.limits.max_thd_n_percent));
    };
    const auto response = [&](Key key, const std::optional<double>& v) {
      return marked(key, v, within_tolerance(v, page.limits.response_tolerance_db));
    };
    const auto separation = [&](Key key, const std::optional<double>& v) {
      return marked(key, v, at_least(v, page.min_separation_db));
    };
    html += "<tr><td>" + format_text(figure(Key::frequency_hz).html_format, p.frequency_hz) +
            "</td>" + cell(response(Key::left_response_db, p.left_response_db)) +
            cell(response(Key::right_response_db, p.right_response_db)) +
            cell(thd(Key::left_thd_n_percent, p.left_thd_n_percent)) +
            cell(thd(Key::right_thd_n_percent, p.right_thd_n_percent)) +
            cell(separation(Key::left_to_right_separation_db, p.left_to_right_separation_db)) +
            cell(separation(Key::right_to_left_separation_db, p.right_to_left_separation_db)) +
            "</tr>\n";
  }
  return html + "</table>\n";
}

std::string figures_table(const ProofPage& page) {
  const Proof& p = *page.proof;
  // Marked as the verdict judges them (verdict.h, proof.h): as printed, the pilot's frequency by
  // the player's clock where the recorder's offset is known.
  const std::optional<double> pilot_hz =
      p.pilot_frequency_hz && page.clock
          ? std::optional<double>(played_clock_hz(*p.pilot_frequency_hz, *page.clock))
          : p.pilot_frequency_hz;
  // Applies the yes/no test only when the figure is present, so a missing figure stays unmarked.
  const auto within = [](const std::optional<double>& value, bool (*test)(double)) {
    return value ? std::optional<bool>(test(*value)) : std::nullopt;
  };
  // A row named by the figure's label; `note` follows the label, `limit` the figure.
  const auto row = [](Key key, const Marked& m, const std::string& note = "",
                      const std::string& limit = "") {
    // The label comes from the schema and, like the note, is written unescaped; only the limit is
    // escaped.
    return "<tr><td class=\"text\">" + std::string(figure(key).label) + note + "</td>" + cell(m) +
           "<td class=\"text\">" + escaped(limit) + "</td></tr>\n";
  };
  const std::string crosstalk_limit =
      page.limits.min_crosstalk_db ? format_text("at least %g dB", *page.limits.min_crosstalk_db)
                                   : "";
  std::string html =
      "<section><h2>Crosstalk, subcarrier and pilot</h2><table><tr><th></th><th>measured</th>"
      "<th class=\"text\">limit</th></tr>\n";
  // Both crosstalk figures share one limit, and the third element names the stretch each was
  // measured from.
  for (const auto& [key, value, stretch] :
       {std::tuple{Key::crosstalk_main_to_sub_db, p.crosstalk_main_to_sub_db, " (Mono)"},
        std::tuple{Key::crosstalk_sub_to_main_db, p.crosstalk_sub_to_main_db, " (Antiphase)"}}) {
    html += row(key, marked(key, value, at_least(value, page.limits.min_crosstalk_db)), stretch,
                crosstalk_limit);
  }
  // No decoder outputs the quadrature part: shown, never marked against the limit.
  html +=
      row(Key::crosstalk_main_to_sub_quadrature_db,
          marked(Key::crosstalk_main_to_sub_quadrature_db, p.crosstalk_main_to_sub_quadrature_db),
          " (Mono, not judged)");
  // Suppression is shown without a limit; the 38 kHz limit is judged on the residue in the next
  // row.
  html += "<tr><td class=\"text\">38 kHz suppression below 100 %</td>" +
          cell(marked(Key::subcarrier_suppression_db, p.subcarrier_suppression_db)) +
          "<td></td></tr>\n";
  html += row(Key::subcarrier_residue_percent,
              marked(Key::subcarrier_residue_percent, p.subcarrier_residue_percent,
                     within(p.subcarrier_residue_percent, subcarrier_residue_within)),
              "", "below 1 %");
  const std::string pilot_frequency_limit = "19000 \u00b1 2 Hz";
  if (clock_offset_shown(page.clock)) {
    // The recorder's clock moves every frequency it reads: the pilot as recorded, unjudged, and
    // as the player's clock has it, judged.
    html += row(Key::pilot_frequency_hz, marked(Key::pilot_frequency_hz, p.pilot_frequency_hz),
                " as recorded");
    html += row(Key::pilot_frequency_hz,
                marked(Key::pilot_frequency_hz, pilot_hz, within(pilot_hz, pilot_frequency_within)),
                format_text(" by the player's clock (recorder clock %+.1f ppm)",
                            std::round(page.clock->ppm * 10.0) / 10.0 + 0.0),
                pilot_frequency_limit);
  } else {
    html += row(Key::pilot_frequency_hz,
                marked(Key::pilot_frequency_hz, pilot_hz, within(pilot_hz, pilot_frequency_within)),
                "", pilot_frequency_limit);
  }
  // A pilot that served as the calibration's reference is not judged against 8 to 10 %, so its row
  // carries no mark.
  if (page.calibrated_pilot_percent) {
    html += row(Key::pilot_injection_percent,
                marked(Key::pilot_injection_percent, p.pilot_injection_percent),
                " (the calibration's reference)", "not judged");
  } else {
    html += row(Key::pilot_injection_percent,
                marked(Key::pilot_injection_percent, p.pilot_injection_percent,
                       within(p.pilot_injection_percent, pilot_injection_within)),
                "", "8 to 10 %");
  }
  html += row(Key::subcarrier_phase_deg, marked(Key::subcarrier_phase_deg, p.subcarrier_phase_deg));
  // Input sensitivities are shown only for a proof made from audio inputs.
  if (p.from_audio_inputs) {
    for (const auto& [key, value] :
         {std::pair{Key::left_input_sensitivity_dbfs, p.left_input_sensitivity_dbfs},
          std::pair{Key::right_input_sensitivity_dbfs, p.right_input_sensitivity_dbfs}}) {
      html += row(key, marked(key, value), " input sensitivity (100 % modulation, de-emphasised)");
    }
  }
  html += "</table></section>\n<section><h2>Noise</h2>\n";
  // Without a noise measurement the page says why and closes the section at once; none of the
  // noise rows below are written.
  if (!p.noise) {
    return html +
           "<p>Not measured: the recording holds no pilot-only stretch of at least 1 s "
           "(the proof set's pilot-only file). Noise is never taken from digital "
           "silence.</p></section>\n";
  }
  const ProofNoise& n = *p.noise;
  html += "<p>From " + escaped(n.file) + " at " +
          format_text(figure(Key::start_s).html_format, n.start_s) + ", de-emphasis " +
          format_text(figure(Key::deemphasis_us).html_format, p.deemphasis_us) +
          ", audio band 20 Hz to 15 kHz; " +
          "S/N of a 100 % sine, as RMS, against the noise RMS.</p>\n<table><tr><th></th>"
          "<th>left</th><th>right</th><th>mono</th><th class=\"text\">limit</th></tr>\n";
  // Only left and right are judged; the mono column and the whole A-weighted row are shown
  // unmarked.
  const std::string snr_limit =
      page.limits.min_snr_db ? format_text("left and right at least %g dB", *page.limits.min_snr_db)
                             : "";
  // The unweighted left and right S/N are judged against --min-snr.
  const auto snr = [&](Key key, double v) {
    return marked(key, v, at_least(v, page.limits.min_snr_db));
  };
  html +=
      "<tr><td class=\"text\">S/N unweighted</td>" + cell(snr(Key::left_snr_db, n.left_snr_db)) +
      cell(snr(Key::right_snr_db, n.right_snr_db)) + cell(marked(Key::mono_snr_db, n.mono_snr_db)) +
      "<td class=\"text\">" + escaped(snr_limit) + "</td></tr>\n";
  html += "<tr><td class=\"text\">S/N A-weighted (IEC 61672)</td>" +
          cell(marked(Key::left_snr_a_db, n.left_snr_a_db)) +
          cell(marked(Key::right_snr_a_db, n.right_snr_a_db)) +
          cell(marked(Key::mono_snr_a_db, n.mono_snr_a_db)) + "<td></td></tr>\n";
  return html + "</table></section>\n";
}

// Each recording measured, with what identifies it.
std::string recordings_table(const ProofPage& page) {
  // The heading says "Recordings" for more than one recording and "Recording" for one or none.
  std::string html = std::string("<p>Recording") + (page.recordings.size() > 1 ? "s" : "") +
                     ":</p>\n<table><tr><th class=\"text\">file</th><th>bytes</th>"
                     "<th class=\"text\">modified (UTC)</th><th class=\"text\">SHA-256</th></tr>\n";
  for (const PageRecording& recording : page.recordings) {
    // The size is cast to unsigned long long so that %llu gets the type it expects.
    html += "<tr><td class=\"text\"><code>" + escaped(recording.name) + "</code></td><td>" +
            format_text("%llu", static_cast<unsigned long long>(recording.facts.size_bytes)) +
            "</td><td class=\"text\">" + escaped(recording.facts.modified_utc) +
            "</td><td class=\"text\"><code>" + escaped(recording.facts.sha256) +
            "</code></td></tr>\n";
  }
  return html + "</table>\n";
}

std::string files_section(const ProofPage& page) {
  std::string html = "<section><h2>Files</h2>" + recordings_table(page);
  // Without a manifest, the section ends after the recordings.
  if (!page.manifest) return html + "<p>No manifest of the played set.</p></section>\n";
  const std::string set_name =
      page.manifest->name.empty() ? "" : ", set " + escaped(page.manifest->name);
  // A manifest that was set aside is headed in the fail style and gives the reason it was not
  // used.
  if (page.manifest_not_used) {
    // Its digests are still listed, so that the files it names can be told apart from the ones
    // played; but it is not called the played set.
    html += "<p class=\"fail\">Manifest <code>" + escaped(page.manifest->source) + "</code>" +
            set_name + ", not taken as the played set: " + escaped(*page.manifest_not_used) +
            ".</p>\n<table><tr><th class=\"text\">file</th><th class=\"text\">SHA-256</th></tr>\n";
  } else {
    html += "<p>Played set (<code>" + escaped(page.manifest->source) + "</code>" + set_name +
            "):</p>\n<table><tr><th class=\"text\">file</th><th class=\"text\">SHA-256</th></tr>\n";
  }
  for (const PlayedFile& file : page.manifest->files) {
    html += "<tr><td class=\"text\"><code>" + escaped(file.file) +
            "</code></td><td class=\"text\"><code>" + escaped(file.sha256) + "</code></td></tr>\n";
  }
  return html + "</table></section>\n";
}

// The rows --report-info gave (station, site, equipment, engineer...), the deviation the levels
// stand on, and a line to sign.
std::string header_section(const ProofPage& page) {
  std::string html;
  if (!page.info.empty()) {
    html += "<table class=\"info\">\n";
    // Rows appear in page.info's own order, with key and value both escaped.
    for (const auto& [key, value] : page.info) {
      html += "<tr><th class=\"text\">" + escaped(key) + "</th><td class=\"text\">" +
              escaped(value) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  // Example: full_deviation_khz 75 prints "75.000 kHz", and with a calibrated pilot the factor is
  // ×1.000000; 67.5 gives ×0.900000. The pilot clause appears only when calibrated_pilot_percent
  // is set.
  html += "<p>Calibration: digital full scale stands for " +
          format_text("%.3f kHz", page.full_deviation_khz) + " of deviation" +
          (page.calibrated_pilot_percent
               ? format_text(", set so that the recorded pilot reads %.3f %% of 75 kHz (levels "
                             "\u00d7%.6f against 75 kHz; the pilot is the reference, not judged)",
                             *page.calibrated_pilot_percent, page.full_deviation_khz / 75.0)
               : std::string()) +
          "; every level, deviation and S/N is on that scale.</p>\n";
  // The signature and date are left as blank underlined spans, to be filled in on paper.
  return html +
         "<p class=\"signature\">Signature: <span class=\"blank\"></span> Date: "
         "<span class=\"blank short\"></span></p>\n";
}

}  // namespace

std::string render_proof_html(const ProofPage& page) {
  // The style sheet is written into the head, so the page needs no separate file.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Proof of performance</title>\n<style>\n" +
      std::string(style) + "</style></head><body>\n<h1>Proof of performance</h1>\n";
  html += header_section(page);
  // The verdict span's class matches its word, pass or fail.
  html += "<p>" + escaped(page.version) + ", " + escaped(page.written_utc) +
          ". Verdict: <span class=\"" + (page.verdict.pass() ? "pass\">pass" : "fail\">fail") +
          "</span></p>\n";
  // The failures are listed only when the verdict fails.
  if (!page.verdict.pass()) {
    html += "<ul>";
    for (const std::string& failure : page.verdict.failures) {
      html += "<li class=\"fail\">" + escaped(failure) + "</li>";
    }
    html += "</ul>\n";
  }
  if (!page.warnings.empty()) {
    html += "<p>Warnings:</p><ul>";
    for (const std::string& warning : page.warnings) html += "<li>" + escaped(warning) + "</li>";
    html += "</ul>\n";
  }
  // The de-emphasis clause appears only for a proof made from audio inputs; the limits line
  // follows the table inside the same section.
  html += "<section><h2>At each frequency</h2><p>Responses relative to " +
          format_text(figure(Key::reference_hz).html_format, page.proof->reference_hz) +
          (page.proof->from_audio_inputs ? ", after de-emphasis of " +
                                               format_text(figure(Key::deemphasis_us).html_format,
                                                           page.proof->deemphasis_us) +
                                               " (the coder was fed the audio set)"
                                         : std::string()) +
          "; THD+N of the driven channel in the audio band, the tone's line (\u00b15 Hz) "
          "left out.</p>\n" +
          proof_table(page) + "<p>" + escaped(limits_line(page)) + "</p></section>\n";
  html += figures_table(page);
  // The charts are drawn against the same limits and separation minimum the tables are judged by.
  html += proof_charts_html(*page.proof, page.limits, page.min_separation_db,
                            page.reference_spectrum, page.reference_tone_hz);
  // The correction's plain text is escaped and kept in a pre block so that its line breaks
  // survive.
  html +=
      "<section><h2>Correction</h2><pre>" + escaped(page.correction_text) + "</pre></section>\n";
  html += files_section(page);
  // The files section comes last, just before the page is closed.
  return html + "</body></html>\n";
}

}  // namespace mpxcheck
