/*
 * Reads the six Settings fields in order, using a FieldReader that pulls blank-separated tokens
 * from a Scanner; each token is converted with whole_integer or whole_real. The first field that
 * is missing or fails to convert throws a FieldProblem. read_settings_text catches it, keeping the
 * values read so far, their count and the message. settings_values_problem then judges values that
 * did read, and settings_line_problem writes a line with settings_line and reads it back through
 * the same path to prove it round-trips.
 */
#include "formats/settings_text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "formats/message_excerpt.h"
#include "formats/scanner.h"

namespace mpx {
namespace {

// Pairs a field's name with a pointer to its member, so one loop reads the three durations and
// another checks them.
struct DurationField {
  const char* name;
  std::int32_t SettingsValues::*field;
};

// Indices 1 to 3 must match the order of settings_field_names, or messages would name the wrong
// field.
constexpr DurationField duration_fields[] = {
    {settings_field_names[1], &SettingsValues::lead_in_seconds},
    {settings_field_names[2], &SettingsValues::tone_seconds},
    {settings_field_names[3], &SettingsValues::lead_out_seconds},
};

// What stops the reading at one field.
struct FieldProblem {
  std::string text;
};

// The fields one by one, each a run of characters without white space.
class FieldReader {
 public:
  explicit FieldReader(std::istringstream& in) : scanner_(*in.rdbuf()) {}

  // Counts tokens taken, not values converted, so a missing field can say how many fields the file
  // held; none at all means the file is empty or blank.
  std::string next(const char* name) {
    auto token = scanner_.read_token();
    if (!token && fields_read_ == 0) {
      throw FieldProblem{"Settings field " + std::string(name) +
                         " is missing: the file is empty or blank"};
    }
    if (!token) {
      throw FieldProblem{"Settings field " + std::string(name) +
                         " is missing: the file ends after " + std::to_string(fields_read_) +
                         " of its " + std::to_string(settings_field_count) + " fields"};
    }
    ++fields_read_;
    return std::move(*token);
  }

 private:
  Scanner scanner_;
  int fields_read_ = 0;
};

std::int32_t read_duration(FieldReader& fields, const char* name) {
  const std::string text = fields.next(name);
  const auto seconds = whole_integer(text);
  const std::string field = "Settings field " + std::string(name) + " is ";
  if (!seconds) {
    throw FieldProblem{field + "'" + message_excerpt(text) +
                       "', which is not a whole number of seconds"};
  }
  // whole_integer clamps to the int64 range, so 99999999999999999999 arrives as the int64 maximum
  // and is refused here for size, not as a non-number.
  if (*seconds < std::numeric_limits<std::int32_t>::min() ||
      *seconds > std::numeric_limits<std::int32_t>::max()) {
    throw FieldProblem{field + message_excerpt(text) + ", which does not fit 32 bits"};
  }
  return static_cast<std::int32_t>(*seconds);
}

double read_correction(FieldReader& fields, const char* name) {
  const std::string text = fields.next(name);
  const auto value = whole_real(text);
  const std::string field = "Settings field " + std::string(name) + " is ";
  if (!value) throw FieldProblem{field + "'" + message_excerpt(text) + "', which is not a number"};
  // Digits too many for a double read as infinity; the word "inf" is refused later, as such.
  if (std::isinf(*value) && text.find_first_of("0123456789") != std::string::npos) {
    // Digits that overflow, as in 1e999, are refused here, while the words inf and nan pass and
    // fall to settings_values_problem.
    throw FieldProblem{field + message_excerpt(text) + ", which is out of range"};
  }
  return *value;
}

}  // namespace

SettingsReading read_settings_text(std::string_view text) {
  SettingsReading reading;
  std::istringstream in{std::string(text)};
  FieldReader fields(in);
  SettingsValues& values = reading.values;
  // On a throw, the fields after the failing one keep their defaults from SettingsValues, and
  // fields_read counts only those converted.
  try {
    values.output_directory = fields.next(settings_field_names[0]);
    ++reading.fields_read;
    for (const auto& duration : duration_fields) {
      values.*duration.field = read_duration(fields, duration.name);
      ++reading.fields_read;
    }
    values.subcarrier_phase_correction = read_correction(fields, settings_field_names[4]);
    ++reading.fields_read;
    values.subcarrier_amplitude_correction = read_correction(fields, settings_field_names[5]);
    ++reading.fields_read;
  } catch (const FieldProblem& problem) {
    reading.problem = problem.text;
  }
  return reading;
}

std::optional<std::string> settings_values_problem(const SettingsValues& values) {
  const double corrections[] = {values.subcarrier_phase_correction,
                                values.subcarrier_amplitude_correction};
  // Corrections come first; index 4 + i gives their names.
  for (int i = 0; i < 2; ++i) {
    if (!std::isfinite(corrections[i])) {
      return "Settings field " + std::string(settings_field_names[4 + i]) + " is " +
             non_finite_text(corrections[i]) + ", which is not a finite number";
    }
  }
  // Summed in 64 bits, since three non-negative int32 values can exceed the int32 range.
  std::int64_t total = 0;
  for (const auto& duration : duration_fields) {
    const std::int32_t seconds = values.*duration.field;
    if (seconds < 0) {
      return "Settings field " + std::string(duration.name) + " is " + std::to_string(seconds) +
             ": a duration cannot be negative";
    }
    total += seconds;
  }
  if (total > max_total_seconds) {
    return "Settings durations add up to " + std::to_string(total) +
           " seconds: a WAV file holds at most " + std::to_string(max_total_seconds) +
           " seconds of this format (32-bit RIFF sizes)";
  }
  return std::nullopt;
}

std::string settings_line(const SettingsValues& values) {
  return values.output_directory + " " + std::to_string(values.lead_in_seconds) + " " +
         std::to_string(values.tone_seconds) + " " + std::to_string(values.lead_out_seconds) + " " +
         correction_text(values.subcarrier_phase_correction) + " " +
         correction_text(values.subcarrier_amplitude_correction);
}

std::optional<std::string> settings_line_problem(const SettingsValues& values) {
  // A folder "my dir" reads back as "my", and an empty folder lets the first number become the
  // folder; either mismatch is reported before anything else.
  const SettingsReading reading = read_settings_text(settings_line(values));
  if (reading.fields_read < 1 || reading.values.output_directory != values.output_directory) {
    return "the output folder '" + values.output_directory +
           "' is not one word, and a Settings file ends its first field at a blank";
  }
  if (reading.problem) return reading.problem;
  // The values read back are checked, not the ones given, so the verdict is on what the generator
  // would get.
  return settings_values_problem(reading.values);
}

std::string correction_text(double value) {
  // Values under 5e-7 in magnitude become 0, so -4e-7 prints 0.000000 rather than -0.000000.
  const double shown = std::abs(value) < 5e-7 ? 0.0 : value;
  // Measured first so that any length fits; 1e300 prints in full. One more byte holds the
  // terminator, which is then popped.
  const int length = std::snprintf(nullptr, 0, "%.6f", shown);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.6f", shown);
  text.pop_back();
  return text;
}

double correction_as_printed(double value) {
  // For example, 0.1234567 prints as 0.123457 and is read back as that.
  return whole_real(correction_text(value)).value_or(value);
}

}  // namespace mpx
