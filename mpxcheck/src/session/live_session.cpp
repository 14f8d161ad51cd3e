#include "session/live_session.h"

#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "analysis/levels/level_scan.h"
#include "analysis/verdict.h"
#include "check_error.h"
#include "os/interrupt.h"
#include "os/standard_input.h"
#include "reading/wav_stream.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// The name the report gives the stream.
constexpr const char* stream_name = "standard input";
// Frames handed to the analysis at once: a read returns as soon as any have arrived.
constexpr std::size_t frames_per_read = 8192;

// Standard input as the stream reads it. While `stop_on_interrupt` is set (the run is at the end
// of a second), an interrupt ends the wait for input: the read gives nothing and
// `interrupted` is set; a read inside a second waits on for the second's end.
struct InterruptibleInput {
  bool stop_on_interrupt = false;
  bool interrupted = false;

  std::size_t read(std::span<unsigned char> buffer) {
    const InputRead read = read_standard_input(buffer, stop_on_interrupt);
    if (read.error) throw CheckError("cannot read: " + *read.error);
    interrupted = read.interrupted;
    return read.bytes;
  }
};

// Errors of the stream itself name it, as a file's name its file.
template <typename Work>
auto naming_the_stream(Work work) {
  try {
    return work();
  } catch (const CheckError& error) {
    throw CheckError(std::string(stream_name) + ": " + error.what());
  }
}

// An interrupt before the first sample ends the run: there is nothing to summarise.
WavStream open_stream(InterruptibleInput& input) {
  input.stop_on_interrupt = true;
  try {
    WavStream stream([&input](std::span<unsigned char> buffer) { return input.read(buffer); });
    input.stop_on_interrupt = false;
    return stream;
  } catch (const CheckError& error) {
    if (input.interrupted) {
      throw CheckError(std::string(stream_name) + ": interrupted before the stream's first sample");
    }
    throw CheckError(std::string(stream_name) + ": " + error.what());
  }
}

Analysis summary_analysis(const SoundFormat& format, const LiveSummary& summary,
                          const SessionRequest& request) {
  Analysis analysis = format_analysis(stream_name, format, summary.frames, request.deviation_khz);
  analysis.multiplex = summary.multiplex;
  analysis.mpx_power = summary.power;
  // Held to the power limit over full 60-s windows only, as its lines are: a stream shorter than
  // a minute is not (a file is, over its whole length).
  const std::optional<double> limit =
      summary.power.whole_file ? std::nullopt : request.power_limit_dbr;
  analysis.verdict =
      judge_multiplex(summary.multiplex, summary.power, limit, request.deviation_khz);
  judge_seconds_without_pilot(summary.seconds_without_pilot, analysis.verdict);
  return analysis;
}

LiveSettings live_settings(const SoundFormat& format, const SessionRequest& request) {
  LiveSettings settings;
  settings.sample_rate_hz = format.sample_rate_hz;
  settings.channel_count = format.channel_count;
  settings.channel = request.channel;
  settings.full_deviation_khz = request.deviation_khz;
  settings.thresholds = level_thresholds(format, maximum_deviation_khz / request.deviation_khz);
  settings.power_limit_dbr = request.power_limit_dbr;
  return settings;
}

}  // namespace

LiveOutcome run_live_session(const SessionRequest& request, const LiveListener& listener) {
  if (standard_input_is_terminal()) {
    throw CheckError(
        "standard input is a terminal: pipe a WAV stream into 'mpxcheck -', such as "
        "'arecord -D hw:1 -f S24_3LE -r 192000 -c 2 -t wav | mpxcheck -'");
  }
  make_standard_input_binary();
  catch_interrupts();
  InterruptibleInput input;
  WavStream stream = open_stream(input);
  const SoundFormat& format = stream.format();
  const std::size_t channels = format.channel_count;
  const double rate = format.sample_rate_hz;
  const auto duration_frames =
      request.duration_s
          ? std::optional(static_cast<std::size_t>(std::llround(*request.duration_s * rate)))
          : std::nullopt;
  const auto second_frames = static_cast<std::size_t>(rate);
  LiveOutcome outcome;
  const auto hand_on = [&](const std::vector<LiveSecond>& seconds) {
    for (const LiveSecond& second : seconds) {
      listener.second(second);
      ++outcome.seconds;
    }
  };
  const LiveSettings settings = live_settings(format, request);
  LiveMonitor monitor = naming_the_stream([&] { return LiveMonitor(settings); });
  std::vector<double> block(frames_per_read * channels);
  for (;;) {
    std::size_t wanted = frames_per_read;
    if (duration_frames) {
      if (monitor.frames() >= *duration_frames) {
        outcome.end = LiveEnd::duration_reached;
        break;
      }
      wanted = std::min(wanted, *duration_frames - monitor.frames());
    }
    // The second it is in is read to its end, then measured with the others.
    input.stop_on_interrupt = monitor.frames() % second_frames == 0;
    if (interrupt_requested()) {
      if (input.stop_on_interrupt) {
        outcome.end = LiveEnd::interrupted;
        break;
      }
      wanted = std::min(wanted, monitor.frames_to_second_end());
    }
    const std::size_t got =
        naming_the_stream([&] { return stream.read(std::span(block).first(wanted * channels)); });
    if (got == 0 && input.interrupted) continue;
    if (got == 0) break;
    hand_on(naming_the_stream(
        [&] { return monitor.add(std::span<const double>(block).first(got * channels)); }));
  }
  if (outcome.end == LiveEnd::end_of_stream && stream.trailing_bytes() > 0) {
    // Counts as text: the Windows C library's printf knows no %zu.
    listener.warning(std::string(stream_name) + ": the stream ended inside a frame (" +
                     std::to_string(stream.trailing_bytes()) + " of its " +
                     std::to_string(stream.frame_bytes()) +
                     " bytes); measured up to the last whole frame");
  }
  // Ctrl+C reaches the recorder in the same pipeline too, which then ends the stream: the
  // run was interrupted all the same.
  if (outcome.end == LiveEnd::end_of_stream && interrupt_requested()) {
    outcome.end = LiveEnd::interrupted;
  }
  hand_on(naming_the_stream([&] { return monitor.finish(); }));
  const LiveSummary summary = naming_the_stream([&] { return monitor.summary(); });
  outcome.analysis = summary_analysis(format, summary, request);
  outcome.seconds_above_power_limit = summary.seconds_above_power_limit;
  outcome.seconds_without_pilot = summary.seconds_without_pilot;
  return outcome;
}

}  // namespace mpxcheck
