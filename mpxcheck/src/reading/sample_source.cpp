/*
 * Refuses a header's sample rate or channel count outside the limits in sample_source.h. It throws
 * CheckError naming the value given and the limit it broke.
 */
#include "reading/sample_source.h"

#include <cmath>
#include <string>

#include "check_error.h"

namespace mpxcheck {

namespace {

// Rounded to whole hertz for messages; for example, 44100.4 prints as "44100 Hz".
std::string rate_text(double rate_hz) { return std::to_string(std::llround(rate_hz)) + " Hz"; }

}  // namespace

void check_rate_and_channels(double sample_rate_hz, std::size_t channel_count) {
  if (sample_rate_hz < minimum_sample_rate_hz) {
    throw CheckError("sample rate " + rate_text(sample_rate_hz) + " is below " +
                     rate_text(minimum_sample_rate_hz) + " (the stereo subband reaches 53 kHz)");
  }
  if (sample_rate_hz > maximum_sample_rate_hz) {
    throw CheckError("sample rate " + rate_text(sample_rate_hz) + " is above " +
                     rate_text(maximum_sample_rate_hz) + ", the highest mpxcheck reads");
  }
  if (channel_count > maximum_channel_count) {
    throw CheckError(std::to_string(channel_count) + " channels: more than " +
                     std::to_string(maximum_channel_count) + ", the most mpxcheck reads");
  }
}

}  // namespace mpxcheck
