// The set.json manifest and the set.m3u playlist that a set run leaves beside its files, so that a
// recording can be paired with what was sent. mpxset writes them and mpxcheck reads them; the
// names here are the one definition both use.
//
// set.json is {"files": [ {...}, ... ]}, one object a line, with the keys of manifest_entry_keys
// in that order (level_percent and frequency_hz are null for the calibration file); the audio
// set's files have the keys of manifest_audio_entry_keys instead.
#pragma once

#include <cstddef>

namespace mpx {

inline constexpr const char* manifest_leaf_name = "set.json";
inline constexpr const char* playlist_leaf_name = "set.m3u";

// A manifest holds a few hundred bytes per file of its set; a larger file is not one and is not
// read at length.
inline constexpr std::size_t max_manifest_bytes = 1024 * 1024;

// The list of files.
inline constexpr const char* manifest_files_key = "files";
// Which set it was: a built-in set's name ("separation", "proof"), or the set file as given.
// Written before the list; a manifest without it is read as before.
inline constexpr const char* manifest_set_key = "set";
// The set whose recording mpxcheck reports as a proof of performance.
inline constexpr const char* proof_set_name = "proof";
// The set of two-channel audio files for a stereo coder's left and right inputs (not multiplex).
inline constexpr const char* proof_audio_set_name = "proof-audio";
// The level mpxset's --level gave every tone file of the set, in percent: written after "set"
// only when --level was given, so a set written without it is as before.
inline constexpr const char* manifest_set_level_key = "level_percent";
// The audio set's statement of what its levels mean, written after "set" (and the set's level).
inline constexpr const char* manifest_level_reference_key = "level_reference";

// Each file's keys, in the order they are written.
namespace manifest_key {
inline constexpr const char* file = "file";
inline constexpr const char* mode = "mode";
inline constexpr const char* level_percent = "level_percent";
inline constexpr const char* frequency_hz = "frequency_hz";
inline constexpr const char* output_directory = "output_directory";
inline constexpr const char* lead_in_seconds = "lead_in_seconds";
inline constexpr const char* tone_seconds = "tone_seconds";
inline constexpr const char* lead_out_seconds = "lead_out_seconds";
inline constexpr const char* subcarrier_phase_correction = "subcarrier_phase_correction";
inline constexpr const char* subcarrier_amplitude_correction = "subcarrier_amplitude_correction";
inline constexpr const char* sha256 = "sha256";
inline constexpr const char* written_utc = "written_utc";
// An audio file's: the sine's peak in dBFS of the file (null for silence) and its frames per
// second.
inline constexpr const char* level_dbfs = "level_dbfs";
inline constexpr const char* sample_rate_hz = "sample_rate_hz";
}  // namespace manifest_key

inline constexpr std::size_t manifest_entry_key_count = 12;
inline constexpr const char* manifest_entry_keys[manifest_entry_key_count] = {
    manifest_key::file,
    manifest_key::mode,
    manifest_key::level_percent,
    manifest_key::frequency_hz,
    manifest_key::output_directory,
    manifest_key::lead_in_seconds,
    manifest_key::tone_seconds,
    manifest_key::lead_out_seconds,
    manifest_key::subcarrier_phase_correction,
    manifest_key::subcarrier_amplitude_correction,
    manifest_key::sha256,
    manifest_key::written_utc};

// An audio file's keys, in the order they are written: no subcarrier corrections (there is no
// subcarrier), its level in dBFS and its rate beside the others.
inline constexpr std::size_t manifest_audio_entry_key_count = 12;
inline constexpr const char* manifest_audio_entry_keys[manifest_audio_entry_key_count] = {
    manifest_key::file,
    manifest_key::mode,
    manifest_key::level_percent,
    manifest_key::level_dbfs,
    manifest_key::frequency_hz,
    manifest_key::sample_rate_hz,
    manifest_key::output_directory,
    manifest_key::lead_in_seconds,
    manifest_key::tone_seconds,
    manifest_key::lead_out_seconds,
    manifest_key::sha256,
    manifest_key::written_utc};

}  // namespace mpx
