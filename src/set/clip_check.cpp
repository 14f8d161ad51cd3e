/*
 * Counts the multiplex samples (channel 2) of one tone block that sit exactly at plus or minus
 * full scale. clipping_warning turns a count above zero into a message giving that share of the
 * block's frames.
 */
#include "set/clip_check.h"

#include "core/console.h"
#include "core/constants.h"

namespace mpx {

std::uint32_t samples_at_full_scale(const KernelBuffer& kernel) {
  constexpr auto rail = static_cast<std::int32_t>(full_scale);
  std::uint32_t count = 0;
  for (std::uint32_t frame = 0; frame < frames_per_block; ++frame) {
    // Channel 2, 24-bit little-endian, sign-extended.
    const std::uint8_t* sample = kernel.bytes.data() + frame * frame_bytes + bytes_per_sample;
    // The three bytes are assembled little-endian. When bit 23 is set, the value is moved into the
    // negative range; 0x800000 becomes -8388608.
    std::int32_t value = sample[0] | (sample[1] << 8) | (sample[2] << 16);
    if (value & 0x800000) value -= 0x1000000;
    if (value == rail || value == -rail) ++count;
  }
  return count;
}

std::optional<std::string> clipping_warning(const GeneratorSettings& settings,
                                            const KernelBuffer& kernel) {
  // A file without tone seconds and the check-mode file get no warning.
  if (settings.tone_seconds <= 0 || is_check_mode(settings)) return std::nullopt;
  const std::uint32_t clipped = samples_at_full_scale(kernel);
  if (clipped == 0) return std::nullopt;
  // The share is clipped frames over frames_per_block, times 100.
  return format_text(
      "%s: the multiplex clips: %.3f %% of its tone samples are held at full scale (level "
      "%g %%; the multiplex is 90 %% of the level plus the 9 %% pilot and stays within full "
      "scale up to %.1f %%)",
      settings.full_path.c_str(), 100.0 * clipped / frames_per_block, settings.amplitude_percent,
      highest_unclipped_level_percent);
}

}  // namespace mpx
