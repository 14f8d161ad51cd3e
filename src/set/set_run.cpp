/*
 * Resolves the run's settings from the options and, where needed, the Settings file, turns the
 * options into a list of set entries, and writes each entry's file. write_files checks the whole
 * list first (duplicate names, folders in the way), makes and locks the output folder, then hands
 * off to one of two writers. Each writer opens an OutputFile, writes it, announces it, removes the
 * earlier set's manifest just before the first commit, then commits. The multiplex writer overlaps
 * each file's SHA-256 with the next file's writing by alternating two kernels; the audio writer
 * digests as it writes, and both finish with set.json and set.m3u.
 */
#include "set/set_run.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "core/console.h"
#include "os/app_paths.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "run/settings_file.h"
#include "set/audio_set.h"
#include "set/clip_check.h"
#include "set/folder_lock.h"
#include "set/manifest.h"
#include "set/output_folder.h"
#include "set/signal_writer.h"
#include "wav/output_file.h"
#include "wav/standard_output_sink.h"

namespace mpx {
namespace {

// A check-mode file is described by its size alone; any other shows mode letter, level and tone,
// e.g. mode 'S', 50 %, 1000 Hz and 3000 bytes give "S 50 % 1000 Hz, 3000 bytes".
std::string describe(const GeneratorSettings& settings, std::uint64_t bytes) {
  if (is_check_mode(settings)) {
    return format_text("calibration, %llu bytes", static_cast<unsigned long long>(bytes));
  }
  return format_text("%c %g %% %g Hz, %llu bytes", settings.mode_letter, settings.amplitude_percent,
                     settings.tone_frequency, static_cast<unsigned long long>(bytes));
}

// The level is shown in dBFS, taken from the absolute percent, so a negative level reads the same
// as its positive twin; silence has no level to show. `frames` holds the sample rate.
std::string describe_audio(const GeneratorSettings& settings, std::uint32_t rate_hz,
                           std::uint64_t bytes) {
  const auto frames = static_cast<unsigned long>(rate_hz);
  const auto size = static_cast<unsigned long long>(bytes);
  if (is_silence(settings)) {
    return format_text("audio silence at %lu Hz, %llu bytes", frames, size);
  }
  return format_text("audio %c %+.1f dBFS %g Hz at %lu Hz, %llu bytes", settings.mode_letter,
                     dbfs_from_percent(std::fabs(settings.amplitude_percent)),
                     settings.tone_frequency, frames, size);
}

// The bytes on their way to the file, taken into its digest as they pass.
class DigestingSink : public ByteSink {
 public:
  explicit DigestingSink(ByteSink& file) : file_(file) {}
  // The file gets the bytes before the digest does, so a write that throws leaves them out of the
  // digest as well and the two never disagree about what was written.
  void write(const std::uint8_t* data, std::size_t size) override {
    file_.write(data, size);
    hash_.update(data, size);
  }
  std::string finish_hex() { return hash_.finish_hex(); }

 private:
  // Only a reference: in write_checked_audio_files the sink is declared after the OutputFile, so
  // it is destroyed first and never outlives it.
  ByteSink& file_;
  Sha256 hash_;
};

// A file's digest, computed on a thread of its own from the file's kernel while the next file
// is built and written; the kernel stays untouched until the digest is taken.
struct PendingDigest {
  // Read by the digest thread, so it must not be rebuilt until `digest` has been taken.
  KernelBuffer kernel;
  // Declared after `kernel`, so on destruction (an exception mid-run) this future, which comes
  // from std::async, waits for its thread before the kernel it reads is freed.
  std::future<std::string> digest;
};

// An empty string where no digest was started, as in a run that is not a set; get() waits for the
// thread, rethrows anything it threw, and leaves the future invalid, so a second take also gives
// an empty string.
std::string taken_digest(PendingDigest& pending) {
  return pending.digest.valid() ? pending.digest.get() : std::string();
}

// The line about a file goes out before the file takes its name, so that a console that cannot
// take it (closed, a full disk) stops the run while nothing is replaced. Nothing when quiet.
void announce(std::ostream& log, const std::string& line) {
  // A stream built on a null buffer, as a quiet run's log is, takes nothing and is skipped.
  if (log.rdbuf() == nullptr) return;
  // Cleared so that a nonzero errno after a failed write belongs to this write, not to an earlier
  // call.
  errno = 0;
  log << line << '\n' << std::flush;
  if (!log) {
    const int reason = errno;
    throw RunError(reason != 0 ? "cannot write to standard output: " + os_reason(reason)
                               : std::string("cannot write to standard output"));
  }
}

// Writes, announces, then commits, the same order the data files use.
void write_text_file(const std::string& path, const std::string& text, std::ostream& log,
                     const std::string& line) {
  OutputFile file(path);
  file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  announce(log, line);
  file.commit();
}

// Every name the run will write, checked before the first file is: a folder in the way of a
// later one would otherwise be found only after earlier files were replaced.
void refuse_folders_in_the_way(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // On an error symlink_status reports no file, so a name that cannot be examined passes here
    // and fails when it is written. It examines the name itself, so a link that points at a folder
    // is not refused.
    std::error_code ignored;
    if (std::filesystem::is_directory(
            std::filesystem::symlink_status(path_from_utf8(path), ignored))) {
      throw RunError(format_text("cannot replace output file '%s': %s", path.c_str(),
                                 os_reason(EISDIR).c_str()));
    }
  }
}

// The manifest and playlist of an earlier set would describe files this run is about to
// replace: they go before the first file is replaced, and come back only for the finished set.
void remove_old_manifest(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code error;
    // A name that does not exist is removed without error, so a folder with no earlier set passes.
    std::filesystem::remove(path_from_utf8(path), error);
    if (error) {
      throw RunError(format_text("cannot remove the earlier set's '%s': %s", path.c_str(),
                                 error.message().c_str()));
    }
  }
}

// An entry with a positive line number is named by that line; any other by its 1-based position,
// so index 2 gives "entry 3".
std::string where(const SetEntry& entry, std::size_t index) {
  return entry.line > 0 ? format_text("line %ld", entry.line)
                        : format_text("entry %llu", static_cast<unsigned long long>(index + 1));
}

// Joins the options absent from `given`; with only --output-dir and --phase given the result is
// "--lead-in, --tone, --lead-out, --amplitude".
std::string missing_options(const SettingsOverrides& given) {
  std::string names;
  const auto add = [&names](bool present, const char* name) {
    if (present) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  add(given.output_directory.has_value(), "--output-dir");
  add(given.lead_in_seconds.has_value(), "--lead-in");
  add(given.tone_seconds.has_value(), "--tone");
  add(given.lead_out_seconds.has_value(), "--lead-out");
  add(given.subcarrier_phase_correction.has_value(), "--phase");
  add(given.subcarrier_amplitude_correction.has_value(), "--amplitude");
  return names;
}

}  // namespace

// The Settings file is read only when --settings names one or some field has no option; the
// options then overwrite whatever it gave.
GeneratorSettings resolve_settings(const SetOptions& options, std::string_view program_path) {
  GeneratorSettings base;
  const SettingsOverrides& given = options.overrides;
  // Standard output needs no folder.
  SettingsOverrides needed = given;
  // `needed` only decides whether the file is read; `given` is what is applied, so standard output
  // keeps the loaded or default folder.
  if (options.to_standard_output && !needed.output_directory) needed.output_directory = "";
  if (options.settings_path || !gives_every_field(needed)) {
    base.application_directory = application_directory_for(program_path);
    base.settings_path = options.settings_path.value_or(base.application_directory + "/Settings");
    // A stream with no buffer discards mpxtone's messages.
    std::ostream unseen(nullptr);  // mpxtone's messages on the values in force
    try {
      load_settings_file(base, unseen);
    } catch (const RunError& error) {
      // A file named by --settings fails with its own message; the default file's failure also
      // says which options would have made it unnecessary.
      if (options.settings_path) throw;
      throw RunError(std::string(error.what()) +
                     " (it gives what no option gives: " + missing_options(needed) + ")");
    }
  }
  if (given.output_directory) base.output_directory = *given.output_directory;
  if (given.lead_in_seconds) base.lead_in_seconds = *given.lead_in_seconds;
  if (given.tone_seconds) base.tone_seconds = *given.tone_seconds;
  if (given.lead_out_seconds) base.lead_out_seconds = *given.lead_out_seconds;
  if (given.subcarrier_phase_correction) {
    base.subcarrier_phase_correction = *given.subcarrier_phase_correction;
  }
  if (given.subcarrier_amplitude_correction) {
    base.subcarrier_amplitude_correction = *given.subcarrier_amplitude_correction;
  }
  // Widened to 64 bits before the additions, so the sum cannot wrap before it is compared.
  const std::int64_t total =
      std::int64_t{base.lead_in_seconds} + base.tone_seconds + base.lead_out_seconds;
  if (total > max_total_seconds) {
    throw UsageError(
        format_text("--lead-in, --tone and --lead-out add up to %lld seconds: a WAV file "
                    "holds at most %lld seconds of this format (32-bit RIFF sizes)",
                    static_cast<long long>(total), static_cast<long long>(max_total_seconds)));
  }
  return base;
}

namespace {
// Where a set's manifest and playlist go.
struct ManifestPaths {
  std::string json;
  std::string playlist;
};
// write_files' work once the list is checked and the folder is there and locked.
void write_checked_files(std::vector<GeneratorSettings>& files,
                         const std::optional<SetRequest>& set, const ManifestPaths& manifest_paths,
                         std::ostream& log, std::ostream& warnings);
void write_checked_audio_files(const std::vector<GeneratorSettings>& files, const SetRequest& set,
                               const ManifestPaths& manifest_paths, std::ostream& log,
                               std::ostream& warnings);
}  // namespace

// With no set, one entry from --mode, --level and --frequency, each defaulting to 'M', 0 and 0.
std::vector<SetEntry> requested_entries(const SetOptions& options) {
  if (!options.set) {
    SetEntry entry;
    entry.mode_letter = options.mode_letter.value_or('M');
    entry.level_percent = options.level_percent.value_or(0.0);
    entry.frequency_hz = options.frequency_hz.value_or(0.0);
    return {entry};
  }
  // The audio set's level falls back to the percent of the default dBFS level, not to 0.
  if (*options.set == proof_audio_set_name) {
    return proof_audio_set(
        options.level_percent.value_or(percent_from_dbfs(default_audio_level_dbfs)));
  }
  const auto builtin = builtin_set(*options.set);
  // A built-in set is looked for first, so a set file with a built-in set's name is never read.
  std::vector<SetEntry> entries = builtin ? *builtin : load_set_file(*options.set);
  if (options.level_percent) {
    for (SetEntry& entry : entries) {
      // The proof set's pilot alone (0 %) is the chain's noise, not a tone: it stays at 0 %.
      if (entry.mode_letter != 'C' && entry.level_percent != 0.0) {
        entry.level_percent = *options.level_percent;
      }
    }
  }
  return entries;
}

// The manifest records --level as given, absent when not given; only the audio set gets a rate,
// and 0 means a multiplex set.
std::optional<SetRequest> requested_set(const SetOptions& options) {
  if (!options.set) return std::nullopt;
  SetRequest set;
  set.manifest.name = *options.set;
  set.manifest.level_percent = options.level_percent;
  if (*options.set == proof_audio_set_name) {
    set.manifest.audio = true;
    set.audio_rate_hz = options.sample_rate_hz.value_or(default_audio_rate_hz);
  }
  return set;
}

void write_files(const GeneratorSettings& base, const std::vector<SetEntry>& entries,
                 const std::optional<SetRequest>& set, std::ostream& log, std::ostream& warnings) {
  const bool is_set = set.has_value();
  // A nonzero rate sends the run down the audio path.
  const std::uint32_t audio_rate_hz = is_set ? set->audio_rate_hz : 0;
  std::vector<GeneratorSettings> files;
  std::vector<std::string> paths;
  // Each full path with the index of its first entry; a failed emplace returns that earlier index,
  // so entries 1 and 4 making one path give "set entry 4 makes the same file as entry 1: <path>".
  std::map<std::string, std::size_t> first_with_name;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    files.push_back(audio_rate_hz != 0 ? audio_settings_for(base, entries[i], audio_rate_hz)
                                       : settings_for(base, entries[i]));
    paths.push_back(files.back().full_path);
    const auto [earlier, fresh] = first_with_name.emplace(files.back().full_path, i);
    if (!fresh) {
      throw UsageError(format_text("set %s makes the same file as %s: %s",
                                   where(entries[i], i).c_str(),
                                   where(entries[earlier->second], earlier->second).c_str(),
                                   files.back().full_path.c_str()));
    }
  }
  const std::string json_path = base.output_directory + "/" + manifest_leaf_name;
  const std::string playlist_path = base.output_directory + "/" + playlist_leaf_name;
  // A set's manifest and playlist are checked for folders too.
  if (is_set) paths.insert(paths.end(), {json_path, playlist_path});
  refuse_folders_in_the_way(paths);

  // The folder is made first (and removed again if the run leaves it empty), then locked.
  const std::vector<std::filesystem::path> made_folders = make_output_folder(base.output_directory);
  try {
    // Declared inside the try, so unwinding releases the lock before the catch removes the
    // folders; a single file is written unlocked.
    std::optional<FolderLock> lock;
    if (is_set) lock.emplace(base.output_directory);
    if (audio_rate_hz != 0) {
      write_checked_audio_files(files, *set, {json_path, playlist_path}, log, warnings);
    } else {
      write_checked_files(files, set, {json_path, playlist_path}, log, warnings);
    }
  } catch (...) {
    remove_made_folders(made_folders);
    throw;
  }
}

namespace {

// The manifest goes first, then the playlist, each announced before it is committed.
void write_manifest_and_playlist(const std::vector<ManifestEntry>& manifest, const ManifestSet& set,
                                 const ManifestPaths& manifest_paths, std::ostream& log) {
  const std::string& json_path = manifest_paths.json;
  const std::string& playlist_path = manifest_paths.playlist;
  write_text_file(json_path, manifest_json(manifest, set), log,
                  format_text("%s: manifest of %llu files", json_path.c_str(),
                              static_cast<unsigned long long>(manifest.size())));
  write_text_file(playlist_path, playlist_m3u(manifest), log,
                  format_text("%s: playlist of %llu files", playlist_path.c_str(),
                              static_cast<unsigned long long>(manifest.size())));
}

void write_checked_files(std::vector<GeneratorSettings>& files,
                         const std::optional<SetRequest>& set, const ManifestPaths& manifest_paths,
                         std::ostream& log, std::ostream& warnings) {
  const bool is_set = set.has_value();
  const std::string& json_path = manifest_paths.json;
  const std::string& playlist_path = manifest_paths.playlist;
  // Two kernels in turn: file k is built and written into one while the digest of file k-1 is
  // still being taken from the other.
  std::vector<ManifestEntry> manifest;
  // Created lazily, so a one-file run builds a single kernel.
  std::array<std::optional<PendingDigest>, 2> pending;  // made when first needed
  for (std::size_t k = 0; k < files.size(); ++k) {
    GeneratorSettings& settings = files[k];
    try {
      // File k uses slot k % 2, the one file k-2 used.
      PendingDigest& slot = pending[k % 2] ? *pending[k % 2] : pending[k % 2].emplace();
      // Before the slot's kernel is overwritten, file k-2's digest is waited for and stored; for k
      // = 2 that is slot 0 filling manifest[0].
      if (k >= 2) manifest[k - 2].sha256_hex = taken_digest(slot);
      OutputFile file(settings.full_path);
      const std::uint64_t bytes = write_entry_file(settings, slot.kernel, file);
      announce(log, settings.full_path + ": " + describe(settings, bytes));
      // The earlier set's manifest is removed once the first file is announced and before it
      // replaces anything.
      if (is_set && k == 0) remove_old_manifest({json_path, playlist_path});
      file.commit();
      // The kernel is read for clipping before the digest thread starts on it.
      if (const auto warning = clipping_warning(settings, slot.kernel)) {
        warnings << "mpxset: warning: " << *warning << '\n' << std::flush;
      }
      // The digest is left empty here and filled in once its thread is done.
      manifest.push_back({settings, {}, utc_now_text()});
      if (is_set) {
        // The lambda holds references; `settings` is an element of `files`, which is not resized
        // during the loop, and the future lives in the slot, so its thread runs on while the next
        // file is written.
        slot.digest = std::async(std::launch::async,
                                 [&settings, &slot] { return file_sha256(settings, slot.kernel); });
      }
    } catch (const std::bad_alloc&) {
      throw RunError(format_text("out of memory while writing '%s'", settings.full_path.c_str()));
    } catch (const std::system_error& error) {
      // A thread the system could not start for want of memory.
      if (error.code() != std::errc::resource_unavailable_try_again) throw;
      throw RunError(format_text("out of memory while writing '%s' (cannot start a thread: %s)",
                                 settings.full_path.c_str(), error.code().message().c_str()));
    }
  }
  try {
    // Only the last two files' digests are still outstanding: with 5 files k runs 3 and 4 (slots 1
    // and 0), with one file only 0, with none not at all.
    for (std::size_t k = files.size() >= 2 ? files.size() - 2 : 0; k < files.size(); ++k) {
      manifest[k].sha256_hex = taken_digest(*pending[k % 2]);
    }
  } catch (const std::bad_alloc&) {
    throw RunError(
        format_text("out of memory while computing the digests for '%s'", json_path.c_str()));
  }
  // A single file has no manifest or playlist.
  if (!is_set) return;
  write_manifest_and_playlist(manifest, set->manifest, manifest_paths, log);
}

// The audio set's files, one after the other, each digested as it is written (they are small).
void write_checked_audio_files(const std::vector<GeneratorSettings>& files, const SetRequest& set,
                               const ManifestPaths& manifest_paths, std::ostream& log,
                               std::ostream& warnings) {
  std::vector<ManifestEntry> manifest;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const GeneratorSettings& settings = files[k];
    try {
      // The block is made before the file is opened, so running out of memory for it leaves no
      // file begun.
      const std::vector<std::uint8_t> block = audio_block(settings, set.audio_rate_hz);
      OutputFile file(settings.full_path);
      DigestingSink digesting(file);
      // Every byte reaches the file through the digesting sink, so the digest is of exactly what
      // was written.
      const std::uint64_t bytes = write_audio_file(settings, set.audio_rate_hz, block, digesting);
      announce(log, settings.full_path + ": " + describe_audio(settings, set.audio_rate_hz, bytes));
      // The audio path is only taken for a set, so the check is on k alone.
      if (k == 0) remove_old_manifest({manifest_paths.json, manifest_paths.playlist});
      file.commit();
      if (const auto warning = audio_clipping_warning(settings)) {
        warnings << "mpxset: warning: " << *warning << '\n' << std::flush;
      }
      // finish_hex is called once per sink, after the file's last byte.
      manifest.push_back({settings, digesting.finish_hex(), utc_now_text(), set.audio_rate_hz});
    } catch (const std::bad_alloc&) {
      throw RunError(format_text("out of memory while writing '%s'", settings.full_path.c_str()));
    }
  }
  write_manifest_and_playlist(manifest, set.manifest, manifest_paths, log);
}

}  // namespace

// No manifest, folder or lock; the bytes go straight to standard output.
void write_to_standard_output(const GeneratorSettings& base, const SetEntry& entry,
                              std::ostream& log) {
  GeneratorSettings settings = settings_for(base, entry);
  StandardOutputSink sink;
  std::uint64_t bytes = 0;
  std::optional<std::string> warning;
  try {
    // Local to the try so that running out of memory while building it is reported like any other.
    KernelBuffer kernel;
    bytes = write_entry_file(settings, kernel, sink);
    // Taken while the kernel still exists; the kernel ends with the try block.
    warning = clipping_warning(settings, kernel);
  } catch (const std::bad_alloc&) {
    throw RunError("out of memory while writing standard output");
  }
  // The line follows the bytes, which are already written, and unlike announce() a failure here is
  // not checked.
  log << "standard output (" << settings.leaf_name << "): " << describe(settings, bytes) << '\n'
      << std::flush;
  if (warning) {
    // The warning goes straight to standard error rather than to a passed stream.
    std::cerr << "mpxset: warning: " << *warning << '\n' << std::flush;
  }
}

}  // namespace mpx
