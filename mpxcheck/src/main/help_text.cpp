/*
 * Builds the two texts that main prints on standard output for --help and --version: the full
 * option reference with units, defaults and exit statuses, and a one-line program version. Both
 * are returned as strings rather than printed here, so main writes them and then checks the
 * stream, returning exit status 2 when standard output cannot be written.
 */
#include "main/help_text.h"

#ifndef MPXTONE_VERSION
// When the build does not define MPXTONE_VERSION, the version line still compiles and reads
// "mpxcheck unknown" rather than the build failing.
#define MPXTONE_VERSION "unknown"
#endif

namespace mpxcheck {

// Adjacent string literals are joined by the compiler into one literal, so the whole help is a
// single constant with no run-time assembly; each piece ends in its own line end.
std::string help_text() {
  // Option names sit in a left column and descriptions start at a fixed column, with continuation
  // lines indented to it; an option name too long for the column puts its description on the next
  // line, as --plot-separation does. The exit statuses listed at the end are the values main
  // returns: 0 within tolerance, 1 out of tolerance, 2 could not analyse or could not write.
  return "usage: mpxcheck FILE.wav... [--channel N] [--start S] [--end S] [--json]\n"
         "         [--deviation-khz KHZ] [--power-limit DBR] [--plot FILE.svg]\n"
         "         [--plot-power FILE.svg] [--plot-separation FILE.svg]\n"
         "         [--min-separation DB] [--reference-hz HZ]\n"
         "         [--settings FILE | --manifest set.json] [--loopback FILE.wav]\n"
         "         [--deemphasis 50|75|0] [--response-tolerance DB] [--max-thd-n PERCENT]\n"
         "         [--min-crosstalk DB] [--min-snr DB] [--report FILE.html]\n"
         "Measures FM stereo multiplex WAV files (ITU-R BS.450 pilot-tone system): pilot,\n"
         "tone levels, separation, subcarrier phase, MPX power (ITU-R BS.412), deviation,\n"
         "and whether they are within the usual broadcast tolerances. Over a test set it\n"
         "gives separation against frequency and the Settings line to correct the chain.\n"
         "Input: WAV, extensible WAV or RF64; 8/16/24/32-bit integer or 32/64-bit float;\n"
         "at least 128000 Hz. Levels are in percent of full scale.\n"
         "  --channel N            the composite channel, from 1 (default: the channel\n"
         "                         carrying the 19 kHz pilot)\n"
         "  --start SECONDS        measure from here, seconds from the file's start\n"
         "                         (default: 0)\n"
         "  --end SECONDS          measure up to here (default: the end of the file)\n"
         "  --json                 the report as one JSON object instead of text\n"
         "  --deviation-khz KHZ    deviation that full scale stands for (default: 75)\n"
         "  --power-limit DBR      fail when the loudest 60-s MPX power exceeds this\n"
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
         "A recording of the proof set (mpxset --set proof) gets a proof of performance:\n"
         "response, THD+N, separation, crosstalk, 38 kHz, pilot and noise.\n"
         "  --deemphasis US        de-emphasis for the noise, microseconds: 50, 75 or 0\n"
         "                         (none; default 50)\n"
         "  --response-tolerance DB  fail a response point beyond DB of the reference\n"
         "  --max-thd-n PERCENT    fail a THD+N above PERCENT\n"
         "  --min-crosstalk DB     fail a crosstalk (main to sub, sub to main) below DB\n"
         "  --min-snr DB           fail a left or right S/N (unweighted) below DB\n"
         "  --report FILE.html     the proof as one printable HTML page\n"
         "  -h, --help             this help\n"
         "  -V, --version          the version\n"
         "  --                     ends the options: the words after it are files, even\n"
         "                         one whose name starts with '-'\n"
         "Example: mpxcheck recording.wav --settings Settings --min-separation 35\n"
         "Exit status 0: within tolerance; 1: out of tolerance (the reasons in the verdict\n"
         "line); 2: could not analyse, or a plot asked for could not be written (one line\n"
         "on standard error).\n";
}

// The first piece is made a std::string so that + concatenates; two character pointers cannot be
// added. The result always ends in a line end, which main writes as is.
std::string version_text() { return std::string("mpxcheck ") + MPXTONE_VERSION + "\n"; }

}  // namespace mpxcheck
