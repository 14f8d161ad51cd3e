#include "run/settings_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "core/console.h"
#include "os/app_paths.h"
#include "run/scanner.h"

namespace mpx {
namespace {

constexpr int settings_field_count = 6;

struct DurationField {
  const char* name;
  std::int32_t GeneratorSettings::*field;
};

constexpr DurationField duration_fields[] = {
    {"lead_in_seconds", &GeneratorSettings::lead_in_seconds},
    {"tone_seconds", &GeneratorSettings::tone_seconds},
    {"lead_out_seconds", &GeneratorSettings::lead_out_seconds},
};

// The fields are read one by one, each a run of characters without white space.
class FieldReader {
 public:
  explicit FieldReader(std::istream& in) : scanner_(*in.rdbuf()) {}

  std::string next(const char* name) {
    auto token = scanner_.read_token();
    if (!token && fields_read_ == 0) {
      throw RunError(format("Settings field %s is missing: the file is empty or blank", name));
    }
    if (!token) {
      throw RunError(format("Settings field %s is missing: the file ends after %d of its %d fields",
                            name, fields_read_, settings_field_count));
    }
    ++fields_read_;
    return std::move(*token);
  }

 private:
  Scanner scanner_;
  int fields_read_ = 0;
};

// The whole field must read as one number, as the C library reads it.
std::optional<std::int64_t> whole_integer(const std::string& text) {
  std::istringstream in(text);
  Scanner scanner(*in.rdbuf());
  const auto value = scanner.read_integer();
  if (scanner.consumed() != text.size()) return std::nullopt;
  return value;
}

std::optional<double> whole_real(const std::string& text) {
  std::istringstream in(text);
  Scanner scanner(*in.rdbuf());
  const auto value = scanner.read_real();
  if (scanner.consumed() != text.size()) return std::nullopt;
  return value;
}

std::int32_t read_duration(FieldReader& fields, const char* name) {
  const std::string text = fields.next(name);
  const auto seconds = whole_integer(text);
  if (!seconds) {
    throw RunError(format("Settings field %s is '%s', which is not a whole number of seconds", name,
                          shown_text(text).c_str()));
  }
  if (*seconds < std::numeric_limits<std::int32_t>::min() ||
      *seconds > std::numeric_limits<std::int32_t>::max()) {
    throw RunError(format("Settings field %s is %s, which does not fit 32 bits", name,
                          shown_text(text).c_str()));
  }
  return static_cast<std::int32_t>(*seconds);
}

double read_correction(FieldReader& fields, const char* name) {
  const std::string text = fields.next(name);
  const auto value = whole_real(text);
  if (!value) {
    throw RunError(
        format("Settings field %s is '%s', which is not a number", name, shown_text(text).c_str()));
  }
  // Digits too many for a double read as infinity; the word "inf" is refused later, as such.
  if (std::isinf(*value) && text.find_first_of("0123456789") != std::string::npos) {
    throw RunError(
        format("Settings field %s is %s, which is out of range", name, shown_text(text).c_str()));
  }
  return *value;
}

void check_correction(const char* name, double value) {
  if (!std::isfinite(value)) {
    throw RunError(format("Settings field %s is %s, which is not a finite number", name,
                          non_finite_text(value).c_str()));
  }
}

void check_durations(const GeneratorSettings& settings) {
  std::int64_t total = 0;
  for (const auto& duration : duration_fields) {
    const std::int32_t seconds = settings.*duration.field;
    if (seconds < 0) {
      throw RunError(format("Settings field %s is %ld: a duration cannot be negative",
                            duration.name, static_cast<long>(seconds)));
    }
    total += seconds;
  }
  if (total > max_total_seconds) {
    throw RunError(
        format("Settings durations add up to %lld seconds: a WAV file holds at most "
               "%lld seconds of this format (32-bit RIFF sizes)",
               static_cast<long long>(total), static_cast<long long>(max_total_seconds)));
  }
}

// What a path that is not a regular file is, for the message refusing it.
const char* kind_of(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::fifo:
      return "a FIFO, not a regular file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device, not a regular file";
    case std::filesystem::file_type::socket:
      return "a socket, not a regular file";
    default:
      return "not a regular file";
  }
}

}  // namespace

void read_settings_file(GeneratorSettings& settings, std::istream& in, std::ostream& out) {
  FieldReader fields(in);

  settings.output_directory = fields.next("output_directory");
  print(out, "Output to directory = %s\n", settings.output_directory.c_str());

  for (const auto& duration : duration_fields) {
    settings.*duration.field = read_duration(fields, duration.name);
  }
  settings.subcarrier_phase_correction = read_correction(fields, "subcarrier_phase_correction");
  settings.subcarrier_amplitude_correction =
      read_correction(fields, "subcarrier_amplitude_correction");
  print(out, "Subcarrier corrections => %6.3lf phase %6.3lf amplitude\n",
        settings.subcarrier_phase_correction, settings.subcarrier_amplitude_correction);

  check_correction("subcarrier_phase_correction", settings.subcarrier_phase_correction);
  check_correction("subcarrier_amplitude_correction", settings.subcarrier_amplitude_correction);
  check_durations(settings);
}

void load_settings_file(GeneratorSettings& settings, std::ostream& out) {
  const auto path = path_from_utf8(settings.settings_path);
  const char* shown_path = settings.settings_path.c_str();

  // Looked at before it is opened: opening a FIFO would wait for a writer, and a device such as
  // /dev/zero never ends.
  std::error_code ignored;
  const auto status = std::filesystem::status(path, ignored);
  if (status.type() == std::filesystem::file_type::directory) {
    throw RunError(
        format("cannot open Settings file '%s': %s", shown_path, os_reason(EISDIR).c_str()));
  }
  if (std::filesystem::exists(status) && status.type() != std::filesystem::file_type::regular) {
    throw RunError(
        format("cannot open Settings file '%s': %s", shown_path, kind_of(status.type())));
  }

  std::ifstream file;
  errno = 0;
  file.open(path, std::ios::in);
  if (!file.is_open()) {
    const int reason = errno;
    throw RunError(format("cannot open Settings file '%s': %s", shown_path,
                          reason ? os_reason(reason).c_str() : "unknown reason"));
  }
  // Six short fields; the bound keeps a wrong file from being read at length.
  std::string text(max_settings_bytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) throw RunError(format("cannot read Settings file '%s'", shown_path));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > max_settings_bytes) {
    throw RunError(
        format("Settings file '%s' is larger than %llu bytes, too large for its six fields",
               shown_path, static_cast<unsigned long long>(max_settings_bytes)));
  }
  std::istringstream in(text);
  read_settings_file(settings, in, out);
}

}  // namespace mpx
