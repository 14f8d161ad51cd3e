// Feeds arbitrary bytes to mpxcheck's reader of the Settings file the played files were made
// with. Whatever the input, a refusal names the file and the field, and what is accepted is six
// fields: a folder name without blanks, durations from 0 up that a WAV file can hold, and two
// finite corrections. The Settings line printed from them reads back as the same folder and
// durations and the corrections to the six decimals printed.
#include <cmath>
#include <cstdint>
#include <string>

#include "check_error.h"
#include "fuzz_checks.h"
#include "reading/played_settings.h"

namespace mpxcheck {
namespace {

using fuzz::require;

void check_accepted(const PlayedSettings& played, const std::string& where) {
  require(played.source == where);
  const mpx::SettingsValues& values = played.values;
  require(!values.output_directory.empty() &&
          values.output_directory.find_first_of(" \t\n\v\f\r") == std::string::npos);
  require(values.lead_in_seconds >= 0 && values.tone_seconds >= 0 && values.lead_out_seconds >= 0);
  require(std::int64_t{values.lead_in_seconds} + values.tone_seconds + values.lead_out_seconds <=
          mpx::max_total_seconds);
  require(std::isfinite(played.trim.phase_correction_rad));
  require(std::isfinite(played.trim.amplitude_correction));
}

// Within half a unit of the sixth decimal printed, allowing for the double's own rounding.
bool printed_alike(double read_back, double value) {
  return std::abs(read_back - value) <= 5e-7 + std::abs(value) * 1e-15;
}

}  // namespace

}  // namespace mpxcheck

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string where = "fuzz/Settings";
  PlayedSettings played;
  try {
    played = settings_from_text(text, where);
  } catch (const CheckError& error) {
    require(fuzz::starts_with(error.what(), where + ": Settings "));
    return 0;
  }
  check_accepted(played, where);
  // A correction so large that six decimals do not show it is not a round-trip case.
  if (std::abs(played.trim.phase_correction_rad) > 1e12 ||
      std::abs(played.trim.amplitude_correction) > 1e12) {
    return 0;
  }
  const PlayedSettings again = settings_from_text(settings_line(played, played.trim) + "\n", where);
  require(again.values.output_directory == played.values.output_directory);
  require(again.values.lead_in_seconds == played.values.lead_in_seconds);
  require(again.values.tone_seconds == played.values.tone_seconds);
  require(again.values.lead_out_seconds == played.values.lead_out_seconds);
  require(printed_alike(again.trim.phase_correction_rad, played.trim.phase_correction_rad));
  require(printed_alike(again.trim.amplitude_correction, played.trim.amplitude_correction));
  return 0;
}
