// The spectrum picture: valid XML, renders, and shows the lines where they are.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "reporting/spectrum_plot.h"
#include "test_support.h"

namespace mpxcheck {

namespace {

struct PlotPoint {
  double frequency_hz = 0;
  double dbfs = 0;
};

std::vector<PlotPoint> trace_points(const std::string& svg) {
  std::vector<PlotPoint> points;
  const std::smatch match = [&] {
    std::smatch m;
    std::regex_search(svg, m, std::regex("<polyline class=\"trace\"[^>]*points=\"([^\"]*)\""));
    return m;
  }();
  if (match.empty()) return points;
  std::istringstream in(match[1].str());
  double x = 0;
  double y = 0;
  char comma = 0;
  while (in >> x >> comma >> y) {
    points.push_back({(x - plot_left_px) / (plot_right_px - plot_left_px) * plot_top_frequency_hz,
                      (y - plot_top_px) / (plot_bottom_px - plot_top_px) * plot_floor_dbfs});
  }
  return points;
}

// The highest point of the trace between low_hz and high_hz.
PlotPoint highest(const std::vector<PlotPoint>& points, double low_hz, double high_hz) {
  PlotPoint best{0, plot_floor_dbfs - 1};
  for (const PlotPoint& p : points) {
    if (p.frequency_hz >= low_hz && p.frequency_hz <= high_hz && p.dbfs > best.dbfs) best = p;
  }
  return best;
}

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  }
  ScratchDir scratch;
};

TEST_F(PlotTest, LeftTonePlotIsValidRendersAndShowsTheLines) {
  if (xmllint_exe.empty() || rsvg_convert_exe.empty()) {
    GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) missing";
  }
  const auto file = scratch / "left & <1 kHz>.wav";  // characters XML must escape
  ASSERT_TRUE(make_test_file(file, {"--mode", "L", "--tone-hz", "1000"}, scratch));
  const auto svg = scratch / "plot.svg";
  const auto png = scratch / "plot.png";
  ASSERT_EQ(run_mpxcheck({file.string(), "--plot", svg.string()}, scratch).exit_status, 0);

  const RunResult lint = run_program({xmllint_exe, "--noout", svg.string()}, scratch);
  EXPECT_EQ(lint.exit_status, 0) << lint.err;
  const RunResult render =
      run_program({rsvg_convert_exe, "-o", png.string(), svg.string()}, scratch);
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");

  const std::string text = read_file(svg);
  for (const char* label : {"pilot 19.000 kHz", "subcarrier 38.000 kHz", "tone (L+R) 1.000 kHz",
                            "lower sideband 37.000 kHz", "upper sideband 39.000 kHz"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  // Each line stands where it belongs, at its level (45 % = -6.9 dBFS for the sum and 22.5 %
  // = -12.96 dBFS for each sideband, 9 % = -20.9 dBFS for the pilot) less at most the Hann
  // window's 1.42 dB loss between bins. One pixel column spans 110 Hz.
  struct Line {
    double frequency_hz;
    double dbfs;
  };
  const std::vector<PlotPoint> points = trace_points(text);
  ASSERT_GT(points.size(), 500u);
  for (const Line line :
       {Line{1000, -6.94}, Line{19000, -20.92}, Line{37000, -12.96}, Line{39000, -12.96}}) {
    SCOPED_TRACE(line.frequency_hz);
    const PlotPoint top = highest(points, line.frequency_hz - 500, line.frequency_hz + 500);
    EXPECT_NEAR(top.frequency_hz, line.frequency_hz, 110);
    EXPECT_LE(top.dbfs, line.dbfs + 0.1);
    EXPECT_GE(top.dbfs, line.dbfs - 1.5);
  }
  // Between the lines the suppressed carrier and the empty band sit far down.
  EXPECT_LT(highest(points, 37900, 38100).dbfs, -100);
  EXPECT_LT(highest(points, 60000, 96000).dbfs, -100);
}

TEST_F(PlotTest, CalibrationPlotShowsBothChannels) {
  if (xmllint_exe.empty()) GTEST_SKIP() << "xmllint (libxml2-utils) missing";
  const auto file = scratch / "calibration.wav";
  ASSERT_TRUE(make_test_file(file, {"--layout", "calibration"}, scratch));
  const auto svg = scratch / "plot.svg";
  ASSERT_EQ(run_mpxcheck({file.string(), "--plot", svg.string()}, scratch).exit_status, 0);
  EXPECT_EQ(run_program({xmllint_exe, "--noout", svg.string()}, scratch).exit_status, 0);
  const std::string text = read_file(svg);
  EXPECT_NE(text.find("channel 2 (19 kHz)"), std::string::npos);
  EXPECT_NE(text.find("channel 1 (38 kHz)"), std::string::npos);
  EXPECT_NE(text.find("subcarrier 38.000 kHz"), std::string::npos);
}

// A spectrum without a steady tone, or without a pilot, carries no markers for what is not there.
TEST_F(PlotTest, MarksOnlyWhatWasFound) {
  struct Row {
    const char* name;
    std::vector<std::string> generator_options;
    int exit_status;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Row> rows = {
      // Programme with its pilot: pilot and subcarrier marked, no tone or sidebands.
      {"programme",
       {"--layout", "power", "--segments", "4:0"},
       0,
       {"pilot 19.000 kHz", "subcarrier 38.000 kHz"},
       {"tone (L+R)", "lower sideband", "upper sideband"}},
      // Programme without a pilot: nothing to mark.
      {"no_pilot",
       {"--layout", "power", "--segments", "4:0", "--pilot-level", "0"},
       1,
       {},
       {"pilot ", "subcarrier ", "tone (L+R)", "lower sideband", "upper sideband"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = scratch / (std::string(row.name) + ".wav");
    ASSERT_TRUE(make_test_file(file, row.generator_options, scratch));
    const auto svg = scratch / (std::string(row.name) + ".svg");
    ASSERT_EQ(run_mpxcheck({file.string(), "--plot", svg.string()}, scratch).exit_status,
              row.exit_status);
    const std::string text = read_file(svg);
    for (const std::string& label : row.present) {
      EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    for (const std::string& label : row.absent) {
      EXPECT_EQ(text.find(">" + label), std::string::npos) << label;
    }
  }
}

// Names of everything in `folder` but the test runner's own stdin/stdout/stderr files.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != ".stdin" && name != ".stdout" && name != ".stderr") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --plot naming the input, however spelled, is refused before anything is written.
struct PlotOverInputCase {
  std::string name;
  // Returns the plot path to give, made to reach `input` (a file in `folder`).
  std::function<std::filesystem::path(const ScratchDir& folder, const std::filesystem::path& input)>
      plot_path;
};

void PrintTo(const PlotOverInputCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PlotOverInputCase> plot_over_input_cases = {
    // The same name.
    {"same_name", [](const ScratchDir&, const std::filesystem::path& input) { return input; }},
    // Another spelling of the same path.
    {"other_spelling",
     [](const ScratchDir& folder, const std::filesystem::path& input) {
       std::filesystem::create_directory(folder / "sub");
       return folder / "sub" / ".." / "." / input.filename();
     }},
    // A symbolic link to the input.
    {"symbolic_link",
     [](const ScratchDir& folder, const std::filesystem::path& input) {
       std::filesystem::create_symlink(input, folder / "link.svg");
       return folder / "link.svg";
     }},
    // A hard link: another name for the same inode.
    {"hard_link",
     [](const ScratchDir& folder, const std::filesystem::path& input) {
       std::filesystem::create_hard_link(input, folder / "hard.svg");
       return folder / "hard.svg";
     }},
};

class PlotOverInputTest : public PlotTest,
                          public ::testing::WithParamInterface<PlotOverInputCase> {};

TEST_P(PlotOverInputTest, RefusedAndInputUntouched) {
  const PlotOverInputCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto input = scratch / "recording.wav";
  ASSERT_TRUE(make_test_file(input, {}, scratch));
  const std::string before = read_file(input);
  const std::filesystem::path plot = c.plot_path(scratch, input);
  const std::vector<std::string> entries = folder_entries(scratch.path());
  const RunResult run = run_mpxcheck({input.string(), "--plot", plot.string()}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mpxcheck: error: " + plot.string() +
                         ": is an input file; the plot would overwrite it\n");
  EXPECT_TRUE(read_file(input) == before) << "the input changed";
  EXPECT_EQ(folder_entries(scratch.path()), entries) << "files appeared or went";
}

INSTANTIATE_TEST_SUITE_P(Spellings, PlotOverInputTest, ::testing::ValuesIn(plot_over_input_cases),
                         [](const auto& info) { return info.param.name; });

// Plots that cannot be written as asked are refused before any file is read, and nothing is
// written: a plot over one of several inputs, two plots under one name, a one-file plot over a set.
struct PlotRefusalCase {
  std::string name;
  std::vector<std::string> options;  // after the inputs a.wav and b.wav; {dir} is the scratch
  std::string error;                 // after "mpxcheck: error: "
  bool one_input = false;            // a.wav alone
};

void PrintTo(const PlotRefusalCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PlotRefusalCase> plot_refusal_cases = {
    // The separation plot named as the second recording.
    {"separation_over_second_input",
     {"--plot-separation", "{dir}/b.wav"},
     "{dir}/b.wav: is an input file; the plot would overwrite it"},
    // Two plots under one name, spelt differently.
    {"power_and_separation_one_name",
     {"--plot-power", "{dir}/./p.svg", "--plot-separation", "{dir}/p.svg"},
     "{dir}/./p.svg: named for both --plot-power and --plot-separation",
     true},
    // The spectrum and the power plot draw one file; a set has no one spectrum.
    {"spectrum_over_a_set",
     {"--plot", "{dir}/s.svg"},
     "--plot draws one file; give one file with it, or use --plot-separation for a set"},
};

class PlotRefusalTest : public PlotTest, public ::testing::WithParamInterface<PlotRefusalCase> {};

std::string in_folder(std::string text, const std::filesystem::path& folder) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    text.replace(at, 5, folder.string());
  }
  return text;
}

TEST_P(PlotRefusalTest, RefusedBeforeReadingAndNothingWritten) {
  const PlotRefusalCase& c = GetParam();
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(make_test_file(scratch / "a.wav", {}, scratch));
  ASSERT_TRUE(make_test_file(scratch / "b.wav", {"--mode", "R"}, scratch));
  const std::string second = read_file(scratch / "b.wav");
  const std::vector<std::string> entries = folder_entries(scratch.path());
  std::vector<std::string> arguments = {(scratch / "a.wav").string()};
  if (!c.one_input) arguments.push_back((scratch / "b.wav").string());
  for (const std::string& option : c.options)
    arguments.push_back(in_folder(option, scratch.path()));
  const RunResult run = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mpxcheck: error: " + in_folder(c.error, scratch.path()) + "\n");
  EXPECT_TRUE(read_file(scratch / "b.wav") == second) << "the input changed";
  EXPECT_EQ(folder_entries(scratch.path()), entries) << "files appeared or went";
}

INSTANTIATE_TEST_SUITE_P(Plots, PlotRefusalTest, ::testing::ValuesIn(plot_refusal_cases),
                         [](const auto& info) { return info.param.name; });

// A tmpfs of one page mounted inside the scratch folder: a disk that is full after one small
// file. Not mounted (and the test skips) where mounting is not allowed.
class FullDisk {
 public:
  explicit FullDisk(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4096") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

// Runs mpxcheck with `arguments` through the shell, its standard output redirected as
// `redirection` says ("> /dev/full", ">&-", ">> file").
RunResult run_mpxcheck_redirected(const std::vector<std::string>& arguments,
                                  const std::string& redirection, const ScratchDir& folder) {
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection,
                                      mpxcheck_exe};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program(command, folder);
}

// Every regular file in `folder` with its bytes.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file())
      contents[entry.path().filename().string()] = read_file(entry.path());
  }
  return contents;
}

// No output, plot or report, may be written over any file the run reads: the recordings, the
// played Settings (--settings), the manifest (--manifest) or the set.json beside a recording,
// whether named as it is or through a link. Refused before anything is read; nothing changes.
struct OutputOverInputCase {
  std::string name;
  std::vector<std::string> options;  // after the recording {dir}/a.wav
  std::string redirection;           // of standard output; empty: none
  std::string error;                 // after "mpxcheck: error: "
  // Makes links in the folder, beside a.wav, S (a Settings file), m.json and set.json.
  std::function<void(const std::filesystem::path& folder)> links = [](const auto&) {};
};

void PrintTo(const OutputOverInputCase& c, std::ostream* out) { *out << c.name; }

const std::vector<OutputOverInputCase> output_over_input_cases = {
    // The spectrum plot named as the played Settings.
    {"plot_over_settings",
     {"--settings", "{dir}/S", "--plot", "{dir}/S"},
     "",
     "{dir}/S: is the --settings file; the plot would overwrite it"},
    // The power plot through a symbolic link to the manifest given.
    {"power_plot_over_manifest_link",
     {"--manifest", "{dir}/m.json", "--plot-power", "{dir}/link.svg"},
     "",
     "{dir}/link.svg: is the --manifest file; the plot would overwrite it",
     [](const auto& folder) {
       std::filesystem::create_symlink(folder / "m.json", folder / "link.svg");
     }},
    // The separation plot through a hard link to the set.json beside the recording.
    {"separation_plot_over_manifest_beside",
     {"--plot-separation", "{dir}/hard.svg"},
     "",
     "{dir}/hard.svg: is the manifest beside {dir}/a.wav; the plot would overwrite it",
     [](const auto& folder) {
       std::filesystem::create_hard_link(folder / "set.json", folder / "hard.svg");
     }},
    // The report appended to the played Settings.
    {"report_onto_settings",
     {"--settings", "{dir}/S"},
     ">> {dir}/S",
     "standard output is {dir}/S, the --settings file; the report would overwrite it"},
    // The report appended to the recording through a hard link.
    {"report_onto_recording_link",
     {},
     ">> {dir}/copy.wav",
     "standard output is {dir}/a.wav, an input file; the report would overwrite it",
     [](const auto& folder) {
       std::filesystem::create_hard_link(folder / "a.wav", folder / "copy.wav");
     }},
    // The report appended to the set.json beside the recording.
    {"report_onto_manifest_beside",
     {},
     ">> {dir}/set.json",
     "standard output is {dir}/set.json, the manifest beside {dir}/a.wav; the report would "
     "overwrite it"},
    // The page named as the log the report is appended to: it would replace the log.
    {"page_onto_standard_output",
     {"--report", "{dir}/log"},
     ">> {dir}/log",
     "{dir}/log: is standard output; the page would replace the report written there",
     [](const auto& folder) { std::ofstream(folder / "log") << "an earlier run's report\n"; }},
    // Not an output, but refused the same way: the loopback recording, through a hard link, is
    // the recording itself, which would give no correction for any chain.
    {"loopback_is_the_recording",
     {"--loopback", "{dir}/loop.wav"},
     "",
     "--loopback {dir}/loop.wav is the recording {dir}/a.wav; record the set through the sound "
     "card alone (output looped to input) and give that recording",
     [](const auto& folder) {
       std::filesystem::create_hard_link(folder / "a.wav", folder / "loop.wav");
     }},
};

class OutputOverInputTest : public PlotTest,
                            public ::testing::WithParamInterface<OutputOverInputCase> {};

TEST_P(OutputOverInputTest, RefusedBeforeReadingAndNothingChanges) {
  const OutputOverInputCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const std::filesystem::path dir = scratch.path();
  ASSERT_TRUE(make_test_file(dir / "a.wav", {}, scratch));
  std::ofstream(dir / "S") << "tracks 2 30 2 0.0 1.0\n";
  const std::string manifest =
      "{\"files\": [{\"file\": \"a.wav\", \"output_directory\": \"t\", \"lead_in_seconds\": 2, "
      "\"tone_seconds\": 30, \"lead_out_seconds\": 2, \"subcarrier_phase_correction\": 0, "
      "\"subcarrier_amplitude_correction\": 1}]}\n";
  std::ofstream(dir / "m.json") << manifest;
  std::ofstream(dir / "set.json") << manifest;
  c.links(dir);
  const std::map<std::string, std::string> before = folder_contents(dir);
  std::vector<std::string> arguments = {(dir / "a.wav").string()};
  for (const std::string& option : c.options) arguments.push_back(in_folder(option, dir));
  const RunResult run =
      c.redirection.empty()
          ? run_mpxcheck(arguments, scratch)
          : run_mpxcheck_redirected(arguments, in_folder(c.redirection, dir), scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mpxcheck: error: " + in_folder(c.error, dir) + "\n");
  EXPECT_TRUE(folder_contents(dir) == before) << "a file changed, appeared or went";
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputOverInputTest, ::testing::ValuesIn(output_over_input_cases),
                         [](const auto& info) { return info.param.name; });

// A plot that cannot be written: the report is printed all the same, then the plot's error with
// the system's reason; an earlier plot stays as it was and no temporary file is left behind.
struct PlotFailureCase {
  std::string name;
  std::string plot;  // relative to the scratch folder
  std::string reason;
  bool full_disk = false;  // the plot's folder is a full one-page tmpfs holding an earlier plot
};

void PrintTo(const PlotFailureCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PlotFailureCase> plot_failure_cases = {
    // The folder named does not exist.
    {"missing_folder", "absent/plot.svg", "No such file or directory"},
    // The name is that of a folder.
    {"plot_is_a_folder", "folder", "Is a directory"},
    // The disk fills up while the plot is written.
    {"disk_full", "full/plot.svg", "No space left on device", true},
};

class PlotFailureTest : public PlotTest, public ::testing::WithParamInterface<PlotFailureCase> {};

TEST_P(PlotFailureTest, ReportsThenFailsAndKeepsTheEarlierPlot) {
  const PlotFailureCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto input = scratch / "left.wav";
  ASSERT_TRUE(make_test_file(input, {}, scratch));
  std::filesystem::create_directory(scratch / "folder");
  std::optional<FullDisk> disk;
  const std::string earlier = "<svg>the earlier plot</svg>\n";
  if (c.full_disk) {
    disk.emplace(scratch / "full");
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    std::ofstream(scratch / c.plot, std::ios::binary) << earlier;
  }
  const std::filesystem::path plot_folder = (scratch / c.plot).parent_path();
  const std::vector<std::string> entries = std::filesystem::exists(plot_folder)
                                               ? folder_entries(plot_folder)
                                               : std::vector<std::string>{};
  const std::string plot = (scratch / c.plot).string();

  const RunResult run = run_mpxcheck({input.string(), "--plot", plot}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "mpxcheck: error: " + plot + ": cannot write the plot: " + c.reason + "\n");
  EXPECT_NE(run.out.find("\nverdict: pass\n"), std::string::npos) << run.out;
  if (c.full_disk) {
    EXPECT_EQ(read_file(scratch / c.plot), earlier);
  }
  if (std::filesystem::exists(plot_folder)) {
    EXPECT_EQ(folder_entries(plot_folder), entries) << "a temporary file was left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Plots, PlotFailureTest, ::testing::ValuesIn(plot_failure_cases),
                         [](const auto& info) { return info.param.name; });

// A report that cannot be written ends the run with exit status 2 and the system's reason, as a
// plot does: standard output closed, a device that is always full, a disk that fills up.
struct ReportFailureCase {
  std::string name;
  std::string redirection;  // of standard output; {dir} is the scratch folder
  std::string reason;
  bool full_disk = false;  // {dir}/full is a one-page tmpfs, already full
};

void PrintTo(const ReportFailureCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ReportFailureCase> report_failure_cases = {
    {"closed", ">&-", "Bad file descriptor"},
    {"dev_full", "> /dev/full", "No space left on device"},
    {"disk_full", "> {dir}/full/report.txt", "No space left on device", true},
};

class ReportFailureTest : public PlotTest,
                          public ::testing::WithParamInterface<ReportFailureCase> {};

TEST_P(ReportFailureTest, ExitsWithTheReason) {
  const ReportFailureCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto input = scratch / "left.wav";
  ASSERT_TRUE(make_test_file(input, {}, scratch));
  std::optional<FullDisk> disk;
  if (c.full_disk) {
    disk.emplace(scratch / "full");
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    std::ofstream(scratch / "full" / "filler", std::ios::binary) << std::string(4096, 'x');
  }
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments = {input.string()};
    if (json) arguments.push_back("--json");
    const RunResult run =
        run_mpxcheck_redirected(arguments, in_folder(c.redirection, scratch.path()), scratch);
    EXPECT_EQ(run.exit_status, 2) << (json ? "JSON" : "text");
    EXPECT_EQ(run.err, "mpxcheck: error: cannot write the report: " + c.reason + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportFailureTest, ::testing::ValuesIn(report_failure_cases),
                         [](const auto& info) { return info.param.name; });

// File names are bytes: whatever they hold, the JSON is valid UTF-8 JSON, the SVG well-formed
// XML and the text report printable. Ill-formed UTF-8 becomes U+FFFD, one per maximal subpart (as
// Python's "replace" decoding does); control characters are escaped in JSON, replaced in XML,
// which cannot hold them at all, and replaced in the text report, where an escape sequence would
// drive the terminal and a line end would forge a report line.
struct NameCase {
  std::string name;
  std::string file_name;
  std::string json_ascii;  // the "file" value as Python's json.dumps prints it (ASCII escapes)
  std::string svg_text;    // how the name reads in the plot's title (UTF-8)
  std::string text_name;   // how it reads in the text report (UTF-8)
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const std::vector<NameCase> name_cases = {
    // Bytes that begin no UTF-8 sequence.
    {"invalid_bytes",
     "a\xff\xfe"
     "b.wav",
     R"("a\ufffd\ufffdb.wav")",
     "a\xef\xbf\xbd\xef\xbf\xbd"
     "b.wav",
     "a\xef\xbf\xbd\xef\xbf\xbd"
     "b.wav"},
    // A three-byte sequence cut after two bytes: one replacement.
    {"cut_sequence", "\xe2\x82.wav", R"("\ufffd.wav")", "\xef\xbf\xbd.wav", "\xef\xbf\xbd.wav"},
    // An encoded surrogate and an overlong '/': not UTF-8, every byte replaced.
    {"surrogate_and_overlong", "\xed\xa0\x80\xc0\xaf.wav",
     R"("\ufffd\ufffd\ufffd\ufffd\ufffd.wav")",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.wav",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.wav"},
    // Control characters: JSON escapes them, XML keeps tab and line feed only.
    {"control_characters",
     "tab\tbell\x07"
     "esc\x1b"
     "nl\n.wav",
     R"("tab\tbell\u0007esc\u001bnl\n.wav")",
     "tab\tbell\xef\xbf\xbd"
     "esc\xef\xbf\xbd"
     "nl\n.wav",
     "tab\xef\xbf\xbd"
     "bell\xef\xbf\xbd"
     "esc\xef\xbf\xbd"
     "nl\xef\xbf\xbd.wav"},
    // DEL and a C1 control (U+009B, the one-character escape sequence introducer): text to XML,
    // not to a terminal.
    {"del_and_c1",
     "a\x7f"
     "b\xc2\x9b"
     "2J.wav",
     R"("a\u007fb\u009b2J.wav")",
     "a\x7f"
     "b\xc2\x9b"
     "2J.wav",
     "a\xef\xbf\xbd"
     "b\xef\xbf\xbd"
     "2J.wav"},
    // U+FFFF is text to JSON and harmless on a terminal, but not a character XML allows.
    {"noncharacter", "x\xef\xbf\xbf.wav", R"("x\uffff.wav")", "x\xef\xbf\xbd.wav",
     "x\xef\xbf\xbf.wav"},
    // Well-formed text of two, three and four bytes a character stays as it is.
    {"valid_text", "Sendung \xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e.wav",
     R"("Sendung \u00e9 \u20ac \ud834\udd1e.wav")",
     "Sendung \xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e.wav",
     "Sendung \xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e.wav"},
};

class FileNameTest : public PlotTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, JsonIsUtf8SvgIsXmlTextIsPrintable) {
  const NameCase& c = GetParam();
  SCOPED_TRACE(c.name);
  if (xmllint_exe.empty()) GTEST_SKIP() << "xmllint (libxml2-utils) missing";
  const auto made = scratch / "made.wav";
  ASSERT_TRUE(make_test_file(made, {}, scratch));
  const auto file = scratch / c.file_name;
  std::filesystem::rename(made, file);

  const RunResult json = run_mpxcheck({file.string(), "--json"}, scratch);
  ASSERT_EQ(json.exit_status, 0) << json.err;
  std::ofstream(scratch / "report.json", std::ios::binary) << json.out;
  // Python decodes strictly (no ill-formed UTF-8, no raw control characters in strings).
  const RunResult parsed = run_program({python_exe, "-c",
                                        "import json, sys\n"
                                        "text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                                        "print(json.dumps(json.loads(text)['file']))\n",
                                        (scratch / "report.json").string()},
                                       scratch);
  EXPECT_EQ(parsed.exit_status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, c.json_ascii + "\n");

  const auto svg = scratch / "plot.svg";
  ASSERT_EQ(run_mpxcheck({file.string(), "--plot", svg.string()}, scratch).exit_status, 0);
  const RunResult lint = run_program({xmllint_exe, "--noout", svg.string()}, scratch);
  EXPECT_EQ(lint.exit_status, 0) << lint.err;
  EXPECT_NE(read_file(svg).find(">" + c.svg_text + ", channel 2"), std::string::npos);

  const RunResult text = run_mpxcheck({file.string()}, scratch);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  const std::string& shown = c.text_name;
  EXPECT_EQ(text.out.rfind("file: " + shown + "\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("tone: " + shown + " at "), std::string::npos) << text.out;
  for (const char byte : text.out) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_TRUE(code == '\n' || (code >= 0x20 && code != 0x7f)) << "control byte " << int{code};
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameTest, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace mpxcheck
