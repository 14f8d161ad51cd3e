/*
 * Puts a settings record back to the dialogue's starting signal values.
 */
#include "core/generator_settings.h"

namespace mpx {

void load_defaults(GeneratorSettings& settings) {
  settings.tone_frequency = 400.0;
  settings.mode_number = static_cast<std::int32_t>(SignalMode::Mono);
  settings.mode_letter = 'M';
  // Only the mode, the tone and the signal constants are reset; the level, the Settings file
  // fields and the paths keep what they held.
  settings.two_pi = two_pi_rounded;
  settings.pilot_frequency = pilot_frequency_hz;
  settings.subcarrier_frequency = subcarrier_frequency_hz;
  settings.time_step = time_step_s;
}

}  // namespace mpx
