#include "run/run_generator.h"

#include "core/console.h"
#include "os/app_paths.h"
#include "run/dialogue.h"
#include "run/output_names.h"
#include "run/settings_file.h"
#include "run/write_signal.h"
#include "synth/kernel_build.h"
#include "synth/quantiser.h"
#include "wav/output_file.h"

namespace mpx {
namespace {

void print_banner(std::ostream& out) {
  print(out, "  Tavilorquenashimbrel Ver 1.01 Jan 2019\n");
  print(out, "  ======================================\n\n");
  print(out, "This lets you generate LPCM WAV files containing test waveforms.\n");
  print(out, "Please read the Help inside the application before first use\n");
  print(out, "and check you have the correct details in your Settings file!\n\n");
}

}  // namespace

void run_generator(GeneratorSettings& settings, std::string_view program_path, std::istream& in,
                   std::ostream& out) {
  settings.two_pi = two_pi_rounded;
  settings.pilot_frequency = pilot_frequency_hz;
  settings.subcarrier_frequency = subcarrier_frequency_hz;
  print_banner(out);

  settings.application_directory = application_directory_for(program_path);
  print(out, "Application directory = %s\n", settings.application_directory.c_str());
  settings.settings_path = settings.application_directory + "/Settings";
  print(out, "Settings file at %s\n", settings.settings_path.c_str());

  // The operator answers first; the Settings file is read afterwards.
  configure_signal(settings, in, out);
  load_settings_file(settings, out);

  print(out,
        " Set to produce track with test waveform of %ld sec duration\n preceeded by %ld sec "
        "silence and followed by %ld of silence.\n",
        static_cast<long>(settings.tone_seconds), static_cast<long>(settings.lead_in_seconds),
        static_cast<long>(settings.lead_out_seconds));
  // The Settings reader has bounded the total to what the 32-bit RIFF sizes can describe.
  settings.payload_bytes = payload_bytes_for(settings);
  print(out, "Payload in Bytes = %lu\n", static_cast<unsigned long>(settings.payload_bytes));

  // The kernel is built on two threads from here on, while the file is created and the lead-in
  // and the start of the first tone block go to it: a frame is final as soon as it is stored.
  KernelBuffer kernel;  // zeroed: the lead-in silence comes from it
  KernelBuild build(settings, kernel, RandomSource{});

  make_output_names(settings, out);
  OutputFile file(settings.full_path);
  print(out, "Payload to write = %lu\n", static_cast<unsigned long>(settings.payload_bytes));
  const SignalProgress progress = {[&] { announce_kernel(settings, out); },
                                   [&](std::int32_t second) {
                                     print(out, "%3ld\n", static_cast<long>(second));
                                     require_console(out);
                                   }};
  write_signal(settings, build, kernel, file, progress);

  // A console that cannot be written fails the run while nothing is replaced yet. "Track
  // finished" follows the rename, so it is never shown for a file that is not in place.
  require_console(out);
  file.commit();
  print(out, "Track finished\n");
  out.flush();
}

}  // namespace mpx
