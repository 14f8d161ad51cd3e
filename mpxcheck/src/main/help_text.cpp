#include "main/help_text.h"

#ifndef MPXTONE_VERSION
#define MPXTONE_VERSION "unknown"
#endif

namespace mpxcheck {

std::string help_text() {
  return "usage: mpxcheck FILE.wav... [--channel N] [--start S] [--end S] [--json]\n"
         "         [--deviation-khz KHZ] [--power-limit DBR] [--plot FILE.svg]\n"
         "         [--plot-power FILE.svg] [--plot-separation FILE.svg]\n"
         "         [--min-separation DB] [--reference-hz HZ]\n"
         "         [--settings FILE | --manifest set.json] [--loopback FILE.wav]\n"
         "       mpxcheck - [--duration S] [--channel N] [--json] [--deviation-khz KHZ]\n"
         "         [--power-limit DBR]\n"
         "Measures FM stereo multiplex WAV files (ITU-R BS.450 pilot-tone system): pilot,\n"
         "tone levels, separation, subcarrier phase, MPX power (ITU-R BS.412), deviation,\n"
         "and whether they are within the usual broadcast tolerances. Over a test set it\n"
         "gives separation against frequency and the Settings line to correct the chain.\n"
         "Input: WAV, extensible WAV or RF64; 8/16/24/32-bit integer or 32/64-bit float;\n"
         "at least 128000 Hz. Levels are in percent of full scale.\n"
         "  -                      read a WAV stream from standard input as it arrives\n"
         "                         (live mode, below)\n"
         "  --duration SECONDS     live mode: stop after this much signal (default: at\n"
         "                         the end of the stream)\n"
         "  --channel N            the composite channel, from 1 (default: the channel\n"
         "                         carrying the 19 kHz pilot)\n"
         "  --start SECONDS        measure from here, seconds from the file's start\n"
         "                         (default: 0)\n"
         "  --end SECONDS          measure up to here (default: the end of the file)\n"
         "  --json                 the report as one JSON object instead of text (live\n"
         "                         mode: one JSON object a line)\n"
         "  --deviation-khz KHZ    deviation that full scale stands for (default: 75)\n"
         "  --power-limit DBR      fail when the loudest 60-s MPX power exceeds this (live\n"
         "                         mode: marks each second's line above it)\n"
         "                         (default: no limit; test tones exceed 0 dBr)\n"
         "  --plot FILE.svg        spectrum of the composite, 0 to 96 kHz (one file only)\n"
         "  --plot-power FILE.svg  MPX power and peak deviation against time (one file)\n"
         "  --plot-separation FILE.svg\n"
         "                         separation against frequency, one line per file or take\n"
         "  --min-separation DB    fail each one-sided tone whose separation lies below DB\n"
         "                         (default: no floor)\n"
         "  --reference-hz HZ      tone the correction is taken from (default: the one\n"
         "                         nearest 1000 Hz)\n"
         "  --settings FILE        Settings file the played files were made with\n"
         "  --manifest FILE        or the set.json of the played set (default: set.json\n"
         "                         beside the recording, else 0.0 rad and 1.0 assumed)\n"
         "  --loopback FILE.wav    the set recorded through the sound card alone: its own\n"
         "                         phase and gain error are taken out of the correction\n"
         "  -h, --help             this help\n"
         "  -V, --version          the version\n"
         "  --                     ends the options: the words after it are files, even\n"
         "                         one whose name starts with '-'\n"
         "Example: mpxcheck recording.wav --settings Settings --min-separation 35\n"
         "Live mode: arecord -D hw:1 -f S24_3LE -r 192000 -c 2 -t wav | mpxcheck -\n"
         "prints a line every second of signal (pilot, peak deviation in the second, MPX\n"
         "power of the last 60 s and the highest so far, share of time above 75 kHz;\n"
         "--json: one JSON object a line), then, at the end of the stream or at the\n"
         "first Ctrl+C (after the second it is in), the report of what it has seen.\n"
         "A second Ctrl+C ends it at once (exit status 2).\n"
         "Exit status 0: within tolerance; 1: out of tolerance (the reasons in the verdict\n"
         "line); 2: could not analyse, or a plot asked for could not be written (one line\n"
         "on standard error).\n";
}

std::string version_text() { return std::string("mpxcheck ") + MPXTONE_VERSION + "\n"; }

}  // namespace mpxcheck
