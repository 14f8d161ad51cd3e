/*
 * Runs the operator dialogue through one Scanner over the input stream: first a mode letter, then,
 * except in Check mode, a level in percent and a tone frequency. Each answer is checked as it is
 * read, stored in the settings record and echoed back. A level that is not finite or is out of
 * range ends the run with a RunError. A frequency is clamped and cut to whole hertz instead of
 * being rejected.
 */
#include "run/dialogue.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "core/console.h"
#include "core/constants.h"
#include "formats/scanner.h"

namespace mpx {
std::optional<SignalMode> mode_from_letter(char typed) {
  switch (typed) {
    case 'M':
    case 'm':
      return SignalMode::Mono;
    case 'L':
    case 'l':
      return SignalMode::Left;
    case 'R':
    case 'r':
      return SignalMode::Right;
    case 'A':
    case 'a':
      return SignalMode::Antiphase;
    case 'C':
    case 'c':
      return SignalMode::Check;
    default:
      return std::nullopt;
  }
}

double limit_tone_frequency(double entered_hz) {
  double hz = entered_hz;
  // For example, 440.7 becomes 440, 100000 becomes 95990, and -5 or 0.5 becomes 1.
  if (min_tone_frequency_hz > hz) {
    hz = min_tone_frequency_hz;
  } else if (hz > max_tone_frequency_hz) {
    hz = max_tone_frequency_hz;
  }
  // Whole hertz, fraction dropped: the one-second kernel then holds whole cycles of the tone.
  return static_cast<double>(static_cast<std::int32_t>(hz));
}

void configure_signal(GeneratorSettings& settings, std::istream& in, std::ostream& out) {
  load_defaults(settings);
  Scanner scanner(*in.rdbuf());

  print(out, "\n\n Choose M = Mono / L = Left / R = Right / A = Antiphase / C = Check\n");
  out.flush();
  // When no character can be read, mode M from load_defaults stays.
  if (const auto typed = scanner.read_char()) {
    const auto mode = mode_from_letter(*typed);
    if (!mode) {
      throw RunError(
          format_text("mode letter '%c' is not one of M (Mono), L (Left), R (Right), "
                      "A (Antiphase) or C (Check)",
                      *typed));
    }
    settings.mode_number = static_cast<std::int32_t>(*mode);
    // Kept upper-case for the echo, so "l" shows as "Chose L  2".
    settings.mode_letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*typed)));
  }
  print(out, "Chose %c  %ld\n\n", settings.mode_letter, static_cast<long>(settings.mode_number));
  // Check mode asks for no level and no frequency.
  if (is_check_mode(settings)) return;

  prompt(out, "Enter amplitude [percent modulation] => ");
  if (const auto percent = scanner.read_real()) {
    // Digits too many for a double read as infinity: that is a number out of range, shown as
    // typed, not the word "inf".
    const std::string& typed = scanner.last_real_text();
    // For example, "1e999" reads as infinity but has digits, so it is reported as out of range; a
    // typed "inf" fails the next test instead.
    if (std::isinf(*percent) && typed.find_first_of("0123456789") != std::string::npos) {
      throw RunError(
          format_text("amplitude entry %s percent is out of range (at most %g either way)",
                      message_excerpt(typed).c_str(), max_level_percent));
    }
    if (!std::isfinite(*percent)) {
      throw RunError(format_text("amplitude entry %s is not a finite number of percent",
                                 non_finite_text(*percent).c_str()));
    }
    if (std::fabs(*percent) > max_level_percent) {
      throw RunError(
          format_text("amplitude entry %g percent is out of range (at most %g either way)",
                      *percent, max_level_percent));
    }
    settings.amplitude_percent = *percent;
  }
  // Derived even when no level was read, from whatever amplitude_percent already held; 50 percent
  // gives 0.5.
  settings.amplitude = settings.amplitude_percent / 100.0;
  print(out, "amplitude = %6.4lf wrt FS\n", settings.amplitude);

  prompt(out, "Enter frequency in Hz => ");
  if (const auto hz = scanner.read_real()) {
    // Infinities pass here and are clamped later, +inf to 95990 and -inf to 1; NaN is stopped
    // because it fails both range comparisons.
    if (std::isnan(*hz)) throw RunError("frequency entry nan is not a number of hertz");
    settings.tone_frequency = *hz;
  }
  settings.tone_frequency = limit_tone_frequency(settings.tone_frequency);
  print(out, "Frequency (rounded to Hz) => %7.1lf Hz\n\n", settings.tone_frequency);
}

}  // namespace mpx
