// Whether a file's multiplex clips. The multiplex channel is 90 % of the level (the sum signal
// and the difference signal on its subcarrier) plus the 9 % pilot; the generator limits it to
// full scale, so beyond that its peaks are cut flat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/generator_settings.h"
#include "synth/quantiser.h"

namespace mpx {

// The highest level (percent) at which the multiplex of a Mono, Left, Right or Antiphase tone
// with the subcarrier at its generator's own amplitude stays within full scale whatever the
// tone's frequency: 0.9 * level + 0.09 = 1, i.e. 101.1 %.
inline constexpr double highest_unclipped_level_percent = (1.0 - 0.09) / 0.9 * 100.0;

// The multiplex samples (channel 2) of the one-second tone block that the generator limited to
// full scale (+-8388352).
std::uint32_t samples_at_full_scale(const KernelBuffer& kernel);

// "FILE: the multiplex clips: ..." when the file's tone block holds samples at full scale; empty
// otherwise (also for a file without tone seconds).
std::optional<std::string> clipping_warning(const GeneratorSettings& settings,
                                            const KernelBuffer& kernel);

}  // namespace mpx
