// Another build of mpxcheck -- the cross-built mpxcheck.exe, started through Wine -- against the
// one built here: on the same files it must print the same figures (every JSON field to the
// digits printed, the text report byte for byte), draw the same plot, and refuse the same bad
// files with the same exit status and message. The file names include ones outside ASCII, which a
// Windows build can only open through the wide-character file functions.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>

#include "test_support.h"

namespace mpxcheck {

namespace {

namespace fs = std::filesystem;

const std::string other_exe = MPXCHECK_OTHER_EXE;
const std::string other_launcher = MPXCHECK_OTHER_LAUNCHER;  // empty: started directly

// Wine keeps its own prefix in the build folder (made by the wine_prefix test), quiet.
void prepare_environment() {
  if (other_launcher.find("wine") == std::string::npos) return;
  setenv("WINEPREFIX", MPXCHECK_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // Wine reads the command line in the locale's character set; with none set (as in CI) it
  // would take the UTF-8 bytes of a name for Latin-1 letters.
  setenv("LC_ALL", "C.UTF-8", 1);
}

// UTF-8 text as a path, the same on every host.
fs::path utf8_path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// Lines ends as on Linux, and Wine's own messages left out.
RunResult as_the_program_wrote_it(RunResult result);

RunResult run_other(const std::vector<std::string>& arguments, const ScratchDir& folder) {
  std::vector<std::string> full;
  if (!other_launcher.empty()) full.push_back(other_launcher);
  full.push_back(other_exe);
  full.insert(full.end(), arguments.begin(), arguments.end());
  return as_the_program_wrote_it(run_program(full, folder));
}

// Runs `command` with `input` written into its standard input through a pipe, as a recorder
// writes into `mpxcheck -`.
RunResult run_with_piped_input(const std::vector<std::string>& command, const std::string& input,
                               const ScratchDir& folder) {
  const mpx::testing::RunningProcess process = mpx::testing::start_process(
      command, "", folder.path(), folder,
      {.file_size_limit_bytes = child_file_limit_bytes, .typed_input = true});
  try {
    mpx::testing::type_input(process, input);
  } catch (const std::runtime_error&) {
    // It stopped reading (a refusal): what it printed tells why.
  }
  return mpx::testing::finish_process(process);
}

RunResult as_the_program_wrote_it(RunResult result) {
  // A Windows console program ends its lines with CR LF.
  for (std::string* text : {&result.out, &result.err}) {
    std::string::size_type at = 0;
    while ((at = text->find("\r\n", at)) != std::string::npos) text->erase(at, 1);
  }
  // Wine itself now and then reports a fault of one of its own helper processes as the program
  // ends ("wine: Unhandled page fault ..."). A fault of the program would change its exit
  // status, which is compared; Wine's own lines are not the program's messages.
  std::string err;
  std::string::size_type line_start = 0;
  while (line_start < result.err.size()) {
    const auto line_end = result.err.find('\n', line_start);
    const auto stop = line_end == std::string::npos ? result.err.size() : line_end + 1;
    if (result.err.compare(line_start, 6, "wine: ") != 0) {
      err += result.err.substr(line_start, stop - line_start);
    }
    line_start = stop;
  }
  result.err = err;
  return result;
}

// Figures are printed to nine significant digits. The two systems' maths libraries (glibc's and
// Windows') round sin, cos, atan2, hypot, log10 and pow differently in the last bit, and a
// measurement sums many of them: a figure of a real signal agrees to far better than its ninth
// digit, but one that lies near a rounding boundary of that digit can print one unit apart. A
// figure that is zero but for that rounding -- the subcarrier phase error or difference-path turn
// of a perfect file, some 1e-7 to 1e-9 of a degree or a percent -- is made of last-bit differences
// and agrees only to within about 1e-11 of its unit; so does a figure built on one, such as the
// best separation left by the correction of a perfect file (169 dB), the ratio of the signal to a
// residual some 3e-9 of it, made of such differences: the residual agrees only to about 1e-6 of
// itself, 1e-5 dB. The text report, which prints every figure to the digits that mean something,
// is compared byte for byte.
constexpr double rounding_floor = 1e-9;
constexpr double ninth_digit_ratio = 1e-8;  // one unit of the ninth significant digit, at most
constexpr double floor_ratio_from_db = 120.0;
constexpr double floor_ratio_tolerance_db = 1e-5;

bool same_figure(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  const double difference = std::abs(*a - *b);
  const bool floor_ratio = std::min(*a, *b) >= floor_ratio_from_db;
  return *a == *b || difference <= rounding_floor ||
         difference <= ninth_digit_ratio * std::max(std::abs(*a), std::abs(*b)) ||
         (floor_ratio && difference <= floor_ratio_tolerance_db);
}

// Raw JSON text of an array or object (the tones, the correction, the power series): the same
// outside numbers, and each number the same figure.
bool same_json_text(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  std::size_t i = 0;
  std::size_t k = 0;
  bool in_string = false;
  while (i < a->size() && k < b->size()) {
    const char c = (*a)[i];
    const bool starts_number =
        !in_string && (std::isdigit(static_cast<unsigned char>(c)) || c == '-');
    if (starts_number) {
      char* a_end = nullptr;
      char* b_end = nullptr;
      const double x = std::strtod(a->c_str() + i, &a_end);
      const double y = std::strtod(b->c_str() + k, &b_end);
      if (b_end == b->c_str() + k || !same_figure(x, y)) return false;
      i = static_cast<std::size_t>(a_end - a->c_str());
      k = static_cast<std::size_t>(b_end - b->c_str());
      continue;
    }
    if (c != (*b)[k]) return false;
    if (in_string && c == '\\' && i + 1 < a->size()) {
      if (k + 1 >= b->size() || (*a)[i + 1] != (*b)[k + 1]) return false;
      ++i;
      ++k;
    } else if (c == '"') {
      in_string = !in_string;
    }
    ++i;
    ++k;
  }
  return i == a->size() && k == b->size();
}

// Writes an mpxtone file (2 s of tone between 1 s of silence) with the mpxtone built here, which
// takes its Settings from beside itself and its answers from the dialogue.
bool make_mpxtone_file(const fs::path& out, const std::string& answers, const ScratchDir& folder) {
  const fs::path program = folder / "mpxtone";
  const fs::path out_dir = folder / "mpxtone-out";
  fs::copy_file(mpxtone_exe, program, fs::copy_options::overwrite_existing);
  fs::create_directories(out_dir);
  std::ofstream(folder / "Settings") << out_dir.string() << "\n1\n2\n1\n0\n1\n";
  const RunResult run = run_program({program.string()}, folder, answers);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  for (const auto& entry : fs::directory_iterator(out_dir)) {
    if (entry.path().extension() == ".wav") {
      fs::rename(entry.path(), out);
      return true;
    }
  }
  ADD_FAILURE() << "mpxtone wrote no file:\n" << run.out << run.err;
  return false;
}

class OtherBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_environment();
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  }
  ScratchDir scratch;
};

struct SameFiguresCase {
  const char* what;
  std::string file_name;                       // UTF-8, in the folder both programs run in
  std::string mpxtone_answers;                 // when set, mpxtone writes the file
  std::vector<std::string> generator_options;  // else make_mpx.py does, with these
};

TEST_F(OtherBuildTest, SameFiguresAndPlot) {
  const SameFiguresCase cases[] = {
      // The generator's own multiplex: Left at 1 kHz.
      {"mpxtone left 1 kHz", "left.wav", "L\n100\n1000\n", {}},
      // The generator's calibration file: 38 kHz locked to the pilot.
      {"mpxtone calibration", "calibration.wav", "C\n", {}},
      // The numpy model with faults to measure: subcarrier phase, difference gain, carrier.
      {"model with faults",
       "faults.wav",
       "",
       {"--mode", "R", "--phase-deg", "1.5", "--diff-gain", "0.98", "--residual", "0.002"}},
      // The numpy model as RF64 with float samples and noise.
      {"model RF64 float",
       "float.wav",
       "",
       {"--container", "rf64", "--format", "float", "--noise", "0.0001"}},
      // A Windows operator's name: German letters in a Latin-1 code page.
      {"umlaut name", "Übertragung.wav", "", {"--mode", "M"}},
      // Greek letters, beyond the Latin-1 code page: only the wide-character functions open it.
      {"Greek name", "Σήμα.wav", "", {"--mode", "A"}},
  };
  for (const SameFiguresCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = scratch / utf8_path(c.file_name);
    if (!c.mpxtone_answers.empty()) {
      if (mpxtone_exe.empty()) continue;      // no generator in this build
      if (!scratch.size_limited()) continue;  // its files take megabytes
      ASSERT_TRUE(make_mpxtone_file(file, c.mpxtone_answers, scratch));
    } else {
      ASSERT_TRUE(make_test_file(file, c.generator_options, scratch));
    }
    const std::string plot_name = fs::path(c.file_name).stem().string() + ".svg";

    const RunResult here = run_mpxcheck({c.file_name, "--json", "--plot", plot_name}, scratch);
    const std::string here_plot = read_file(scratch / utf8_path(plot_name));
    fs::remove(scratch / utf8_path(plot_name));
    const RunResult other = run_other({c.file_name, "--json", "--plot", plot_name}, scratch);
    const std::string other_plot = read_file(scratch / utf8_path(plot_name));

    EXPECT_EQ(other.exit_status, here.exit_status) << other.err;
    EXPECT_EQ(other.err, here.err);
    const std::optional<JsonObject> here_json = parse_flat_json(here.out);
    const std::optional<JsonObject> other_json = parse_flat_json(other.out);
    ASSERT_TRUE(here_json.has_value()) << here.out;
    ASSERT_TRUE(other_json.has_value()) << other.out;
    EXPECT_EQ(here_json->at("file").text, c.file_name);
    for (const auto& [key, value] : *here_json) {
      SCOPED_TRACE(key);
      const auto other_value = other_json->find(key);
      ASSERT_NE(other_value, other_json->end()) << "missing";
      EXPECT_TRUE(same_figure(other_value->second.number, value.number))
          << std::setprecision(9) << other_value->second.number.value_or(-1) << " against "
          << value.number.value_or(-1);
      EXPECT_TRUE(same_json_text(other_value->second.text, value.text))
          << other_value->second.text.value_or("(none)") << "\nagainst\n"
          << value.text.value_or("(none)");
      EXPECT_EQ(other_value->second.is_null, value.is_null);
    }
    EXPECT_EQ(other_json->size(), here_json->size());
    EXPECT_FALSE(here_plot.empty());
    EXPECT_TRUE(other_plot == here_plot) << "the plots differ";

    // The text report shows the same figures too.
    EXPECT_EQ(run_other({c.file_name}, scratch).out, run_mpxcheck({c.file_name}, scratch).out);
  }
}

struct RefusalCase {
  const char* what;
  std::string file_name;
  std::string literal_content;                 // written as is when there are no generator options
  std::vector<std::string> generator_options;  // for make_mpx.py
  std::vector<std::string> extra_arguments;    // after the file name
};

TEST_F(OtherBuildTest, SameRefusals) {
  const RefusalCase cases[] = {
      // Text, not a sound file.
      {"text", "notes.wav", "This is not a sound file.\n", {}, {}},
      // No file of that name.
      {"missing file", "fehlt.wav", "", {}, {}},
      // Cut off in the data chunk, under a name outside ASCII.
      {"truncated data", "Übertragung-abgebrochen.wav", "", {"--truncate", "0.5"}, {}},
      // Cut off before the data chunk.
      {"truncated header", "kopf.wav", "", {"--truncate", "0.00001"}, {}},
      // RF64 cut off in its data chunk.
      {"truncated RF64", "rf64.wav", "", {"--container", "rf64", "--truncate", "0.7"}, {}},
      // 48 kHz cannot hold the stereo subband.
      {"48 kHz", "48k.wav", "", {"--layout", "plain-tone", "--rate", "48000"}, {}},
      // Dither alone.
      {"silence", "stille.wav", "", {"--layout", "silence", "--channels", "2"}, {}},
      // A channel the file does not have.
      {"missing channel", "links.wav", "", {"--mode", "L"}, {"--channel", "3"}},
      // No input file, an unknown option.
      {"bad arguments", "", "", {}, {"--colour"}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments;
    if (!c.file_name.empty()) {
      const fs::path file = scratch / utf8_path(c.file_name);
      if (!c.generator_options.empty()) {
        ASSERT_TRUE(make_test_file(file, c.generator_options, scratch));
      } else if (!c.literal_content.empty()) {
        std::ofstream(file, std::ios::binary) << c.literal_content;
      }
      arguments.push_back(c.file_name);
    }
    arguments.insert(arguments.end(), c.extra_arguments.begin(), c.extra_arguments.end());
    const RunResult here = run_mpxcheck(arguments, scratch);
    const RunResult other = run_other(arguments, scratch);
    EXPECT_EQ(here.exit_status, 2) << here.err;
    EXPECT_EQ(other.exit_status, here.exit_status);
    EXPECT_EQ(other.err, here.err);
    EXPECT_EQ(other.out, "");
  }
}

// `mpxcheck -` reading a WAV stream through a pipe (standard input in binary mode, a header with
// no length, the end of the pipe as the end of the stream): the same lines, figures, warnings and
// refusals as the build here.
TEST_F(OtherBuildTest, SameLinesFromAPipe) {
  signal(SIGPIPE, SIG_IGN);  // a refusal closes the pipe before all is written
  const fs::path file = scratch / "tone.wav";
  // A chain's real errors (subcarrier turned, difference weak, carrier left over), so that each
  // figure of the summary is one of a real signal, not the rounding residue of a perfect one.
  ASSERT_TRUE(make_test_file(file,
                             {"--seconds", "3", "--lead-in", "0", "--lead-out", "0", "--phase-deg",
                              "2", "--diff-gain", "0.98", "--residual", "0.001"},
                             scratch));
  std::string wav = mpx::testing::read_file(file);
  // No length in the header, as a recorder writing into a pipe leaves it.
  for (const std::size_t offset : {std::size_t{4}, std::size_t{40}})
    wav.replace(offset, 4, 4, '\xff');
  struct PipeCase {
    const char* what;
    std::string input;
    std::vector<std::string> arguments;
  };
  const PipeCase cases[] = {
      // Three seconds, text and JSON Lines.
      {"text", wav, {"-"}},
      {"json", wav, {"-", "--json", "--power-limit", "0"}},
      // Cut in the middle of a frame: the same warning.
      {"cut mid-frame", wav + std::string(4, '\0'), {"-"}},
      // Not a WAV stream: refused at once.
      {"not a WAV stream", "This is not a sound file.\n", {"-"}},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> here_command = {mpxcheck_exe};
    std::vector<std::string> other_command;
    if (!other_launcher.empty()) other_command.push_back(other_launcher);
    other_command.push_back(other_exe);
    for (auto* command : {&here_command, &other_command}) {
      command->insert(command->end(), c.arguments.begin(), c.arguments.end());
    }
    const RunResult here = run_with_piped_input(here_command, c.input, scratch);
    const RunResult other =
        as_the_program_wrote_it(run_with_piped_input(other_command, c.input, scratch));
    EXPECT_EQ(other.exit_status, here.exit_status) << other.err;
    EXPECT_EQ(other.err, here.err);
    // JSON Lines figure by figure, as the files' JSON; text byte for byte.
    bool json = false;
    for (const std::string& argument : c.arguments) json = json || argument == "--json";
    if (json) {
      EXPECT_TRUE(same_json_text(other.out, here.out)) << other.out << "\nagainst\n" << here.out;
    } else {
      EXPECT_EQ(other.out, here.out);
    }
  }
}

}  // namespace

}  // namespace mpxcheck
