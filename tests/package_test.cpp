// The archive handed to operators (mpxtone-<version>-linux-x86_64.tar.gz or -win64.zip), unpacked
// as they would unpack it and run from the folder it makes, with the sample Settings inside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mpx {
namespace {

namespace fs = std::filesystem;
using testing::Installation;

using testing::block_bytes;
using testing::calibration_block_digest;
using testing::header_bytes;

std::string required_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The folder an archive unpacks into is named like the archive.
std::string archive_stem(const fs::path& archive) {
  std::string name = archive.filename().string();
  for (const std::string suffix : {".tar.gz", ".zip"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return name;
}

// The source version of an installed Debian package, as dpkg records it ("" when unknown).
std::string debian_source_version(const std::string& package) {
  const auto query = testing::run_process(
      {"dpkg-query", "-W", "-f=${source:Package} ${source:Version}", package}, "", ".");
  return query.exit_status == 0 ? query.out : "";
}

// The project's licence, the texts of the libraries' licences, and the note naming the exact
// versions built in (the Windows archive's analyser carries FFTW, cross-built from the version
// installed here; the Linux programs carry OpenSSL's libcrypto).
void expect_licences(const fs::path& folder, bool windows) {
  const std::string licence = testing::read_file(folder / "LICENSE");
  EXPECT_NE(
      licence.substr(0, 200).find("GNU GENERAL PUBLIC LICENSE\n                       Version 3"),
      std::string::npos);
  struct Licence {
    const char* file;
    const char* heading;  // the text's own first lines
    bool shipped;
  };
  const Licence licences[] = {
      {"FFTW-GPL-2.0.txt", "Version 2, June 1991", true},
      {"OpenSSL-Apache-2.0.txt", "Version 2.0, January 2004", !windows},
  };
  std::set<std::string> expected;
  for (const auto& licence : licences) {
    SCOPED_TRACE(licence.file);
    if (!licence.shipped) continue;
    expected.insert(licence.file);
    const std::string text = testing::read_file(folder / "licenses" / licence.file);
    EXPECT_NE(text.substr(0, 300).find(licence.heading), std::string::npos);
  }
  EXPECT_EQ(listing(folder / "licenses"), expected);

  const std::string note = testing::read_file(folder / "THIRD-PARTY.txt");
  EXPECT_NE(note.find("SPDX-License-Identifier: GPL-3.0-or-later"), std::string::npos) << note;
  const std::vector<std::string> built_in =
      windows ? std::vector<std::string>{"libfftw3-dev"} : std::vector<std::string>{"libssl-dev"};
  for (const auto& package : built_in) {
    const std::string version = debian_source_version(package);
    if (version.empty()) continue;  // not installed through dpkg here
    EXPECT_NE(note.find("Debian source package " + version + "\n"), std::string::npos)
        << package << " " << version << " not named in\n"
        << note;
  }
}

TEST(Package, UnpacksIntoOneReadyFolder) {
  const fs::path archive = required_environment("MPXTONE_PACKAGE");
  const testing::ProgramUnderTest program = testing::program_under_test();
  ASSERT_TRUE(fs::exists(archive)) << archive;

  Installation installation;
  const auto unpacked = testing::run_process(
      {required_environment("MPXTONE_CMAKE"), "-E", "tar", "xf", archive.string()}, "",
      installation.dir.path());
  ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;

  // One folder, holding the two programs, their sample Settings, the empty output folder the
  // Settings names, the README and the user guides.
  const std::string folder_name = archive_stem(archive);
  ASSERT_EQ(listing(installation.dir.path()), std::set<std::string>{folder_name});
  const fs::path folder = installation.dir.path() / folder_name;
  const std::string program_name = program.executable.filename().string();
  const std::string mpxset_name = "mpxset" + program.executable.extension().string();
  std::set<std::string> contents = {program_name,      mpxset_name, "README.md",
                                    "Settings",        "tracks",    "LICENSE",
                                    "THIRD-PARTY.txt", "licenses",  "docs"};
  if (program.windows) contents.insert("mpxcheck.exe");  // the analyser, statically linked
  EXPECT_EQ(listing(folder), contents);
  EXPECT_EQ(listing(folder / "docs"),
            (std::set<std::string>{"mpxtone.md", "mpxset.md", "mpxcheck-guide.md",
                                   "mpxcheck-reference.md", "images"}));
  expect_licences(folder, program.windows);
  ASSERT_TRUE(fs::is_directory(folder / "tracks"));
  EXPECT_TRUE(fs::is_empty(folder / "tracks"));

  std::istringstream settings(testing::read_file(folder / "Settings"));
  std::string output_directory;
  int lead_in = -1, tone = -1, lead_out = -1;
  settings >> output_directory >> lead_in >> tone >> lead_out;
  EXPECT_EQ(output_directory, "tracks");
  ASSERT_GE(lead_in, 0);
  ASSERT_GE(tone, 0);
  ASSERT_GE(lead_out, 0);

  // Started from its folder, the program finds its Settings and writes into tracks.
  installation.program = folder / program_name;
  const auto result = testing::run_installed(installation, "C\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  const std::string directory = testing::reported_path(folder);
  EXPECT_NE(result.out.find("Application directory = " + directory), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Track finished"), std::string::npos) << result.out;
  EXPECT_EQ(listing(folder / "tracks"), std::set<std::string>{"MPXcalibration.wav"});

  // The analyser runs from the same folder, with nothing installed, and passes the file.
  if (program.windows) {
    std::vector<std::string> command;
    if (!program.launcher.empty()) command.push_back(program.launcher);
    command.push_back((folder / "mpxcheck.exe").string());
    command.push_back("tracks\\MPXcalibration.wav");
    const auto check = testing::run_process(command, "", folder);
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("MPXcalibration.wav"), std::string::npos) << check.out;
  }

  const std::string file = testing::read_file(folder / "tracks" / "MPXcalibration.wav");
  const int blocks = lead_in + tone + lead_out;
  ASSERT_EQ(file.size(), header_bytes + static_cast<std::size_t>(blocks) * block_bytes);
  const std::string silence(block_bytes, '\0');
  for (int block = 0; block < blocks; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string bytes = file.substr(header_bytes + block * block_bytes, block_bytes);
    if (block < lead_in || block >= lead_in + tone) {
      EXPECT_TRUE(bytes == silence);
    } else {
      EXPECT_EQ(testing::sha256_hex(bytes), calibration_block_digest);
    }
  }

  // mpxset, started from the same folder, reads the same Settings and writes the same file.
  std::vector<std::string> command = testing::installed_command(installation);
  command.back() = (folder / mpxset_name).string();
  command.insert(command.end(), {"--mode", "C", "--quiet"});
  fs::remove(folder / "tracks" / "MPXcalibration.wav");
  const auto set_result = testing::run_process(command, "", folder);
  EXPECT_EQ(set_result.exit_status, 0) << set_result.err;
  EXPECT_EQ(set_result.out + set_result.err, "");
  EXPECT_TRUE(testing::read_file(folder / "tracks" / "MPXcalibration.wav") == file);
}

}  // namespace
}  // namespace mpx
