// The Settings file beside the program: output directory, three durations in seconds and two
// corrections for the 38 kHz subcarrier, read as white-space separated fields in that order.
#pragma once

#include <istream>
#include <ostream>

#include "core/generator_settings.h"

namespace mpx {

// Reads the six fields from `in` and prints the two messages that show the values in force.
// Throws RunError naming the field for a field that is missing or does not read wholly as its
// number, and for values no file can be made from: a duration that is negative or does not fit
// 32 bits, a total too long for the 32-bit RIFF sizes, or a correction that is not a number.
void read_settings_file(GeneratorSettings& settings, std::istream& in, std::ostream& out);

// Opens settings.settings_path and reads it; throws RunError naming the path if it cannot, if it
// is not a regular file (a FIFO, a device) or if it is larger than max_settings_bytes.
void load_settings_file(GeneratorSettings& settings, std::ostream& out);

}  // namespace mpx
