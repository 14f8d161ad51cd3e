// One set entry's file: the record mpxtone's dialogue would fill for it, its bytes through the
// generator's one write path, and its SHA-256, computed from the same pieces (on another thread
// if the caller likes, while the next file is written).
#pragma once

#include <cstdint>
#include <string>

#include "core/generator_settings.h"
#include "set/set_list.h"
#include "synth/quantiser.h"
#include "wav/byte_sink.h"

namespace mpx {

// The record mpxtone's dialogue would fill for this entry: `base` carries the six Settings fields;
// the mode, level and frequency come from the entry, then the payload size and the file names.
GeneratorSettings settings_for(const GeneratorSettings& base, const SetEntry& entry);

// Builds the kernel into `kernel` (on two threads, while the header and the lead-in are written,
// as mpxtone does) and writes the whole file to `sink`. Afterwards `kernel` holds the tone block.
// Returns the number of bytes written.
std::uint64_t write_entry_file(GeneratorSettings& settings, KernelBuffer& kernel, ByteSink& sink);

// SHA-256 of the file write_entry_file wrote, from its pieces: `kernel` as it was left.
std::string file_sha256(const GeneratorSettings& settings, const KernelBuffer& kernel);

}  // namespace mpx
