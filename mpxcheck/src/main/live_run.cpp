#include "main/live_run.h"

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "analysis/dsp/broadcast.h"
#include "analysis/levels/level_scan.h"
#include "analysis/live_monitor.h"
#include "analysis/verdict.h"
#include "check_error.h"
#include "os/interrupt.h"
#include "os/standard_input.h"
#include "platform/standard_output.h"
#include "reading/wav_stream.h"
#include "reporting/live_report.h"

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

void print(const std::string& text) {
  if (const std::optional<std::string> error = mpx::write_standard_output(text)) {
    throw CheckError("cannot write the report: " + *error);
  }
}

// Errors of the stream itself name it, as a file's name its file.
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
                          const Options& options) {
  Analysis analysis;
  analysis.file_name = stream_name;
  analysis.container = format.container;
  analysis.sample_format = format.sample_format;
  analysis.sample_rate_hz = format.sample_rate_hz;
  analysis.channel_count = format.channel_count;
  analysis.duration_s = static_cast<double>(summary.frames) / format.sample_rate_hz;
  analysis.full_deviation_khz = options.deviation_khz;
  analysis.multiplex = summary.multiplex;
  analysis.mpx_power = summary.power;
  analysis.verdict = judge_multiplex(summary.multiplex, summary.power, options.power_limit_dbr,
                                     options.deviation_khz);
  return analysis;
}

}  // namespace

bool run_live(const Options& options) {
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
  const double rate = format.sample_rate_hz;
  LiveSettings settings;
  settings.sample_rate_hz = rate;
  settings.channel_count = format.channel_count;
  settings.channel = options.channel;
  settings.full_deviation_khz = options.deviation_khz;
  settings.thresholds = level_thresholds(format, maximum_deviation_khz / options.deviation_khz);
  settings.power_limit_dbr = options.power_limit_dbr;
  const LiveLineContext context{options.deviation_khz, options.power_limit_dbr};
  std::size_t seconds = 0;
  const auto print_lines = [&](const std::vector<LiveSecond>& lines) {
    for (const LiveSecond& line : lines) {
      print(options.json ? live_second_json(line, context) : live_second_text(line, context));
      ++seconds;
    }
  };

  std::vector<double> block(frames_per_read * format.channel_count);
  const auto duration_frames =
      options.duration_s
          ? std::optional(static_cast<std::size_t>(std::llround(*options.duration_s * rate)))
          : std::nullopt;
  const auto second_frames = static_cast<std::size_t>(rate);
  LiveSummaryNotes notes;
  notes.power_limit_dbr = options.power_limit_dbr;
  try {
    LiveMonitor monitor(settings);
    for (;;) {
      std::size_t wanted = frames_per_read;
      if (duration_frames) {
        if (monitor.frames() >= *duration_frames) {
          notes.end = LiveEnd::duration_reached;
          break;
        }
        wanted = std::min(wanted, *duration_frames - monitor.frames());
      }
      // The second it is in is read to its end, then measured with the others.
      input.stop_on_interrupt = monitor.frames() % second_frames == 0;
      if (interrupt_requested()) {
        if (input.stop_on_interrupt) {
          notes.end = LiveEnd::interrupted;
          break;
        }
        wanted = std::min(wanted, monitor.frames_to_second_end());
      }
      const std::size_t got = stream.read(std::span(block).first(wanted * format.channel_count));
      if (got == 0 && input.interrupted) continue;
      if (got == 0) break;
      print_lines(monitor.add(std::span<const double>(block).first(got * format.channel_count)));
    }
    if (notes.end == LiveEnd::end_of_stream && stream.trailing_bytes() > 0) {
      std::cerr << "mpxcheck: warning: " << stream_name << ": the stream ended inside a frame ("
                << stream.trailing_bytes() << " of its " << stream.frame_bytes()
                << " bytes); measured up to the last whole frame\n";
    }
    // Ctrl+C reaches the recorder in the same pipeline too, which then ends the stream: the
    // run was interrupted all the same.
    if (notes.end == LiveEnd::end_of_stream && interrupt_requested()) {
      notes.end = LiveEnd::interrupted;
    }
    print_lines(monitor.finish());
    const LiveSummary summary = monitor.summary();
    const Analysis analysis = summary_analysis(format, summary, options);
    notes.seconds = seconds;
    notes.seconds_above_power_limit = summary.seconds_above_power_limit;
    print(options.json ? live_summary_json(analysis, notes) : live_summary_text(analysis, notes));
    return analysis.verdict.pass();
  } catch (const CheckError& error) {
    const std::string message = error.what();
    if (message.rfind("cannot write the report", 0) == 0) throw;
    throw CheckError(std::string(stream_name) + ": " + message);
  }
}

}  // namespace mpxcheck
