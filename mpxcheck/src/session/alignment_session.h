// The alignment loop over all files given: their tones, the table, the Settings correction and
// the separation floor, with the played Settings found where the command line or the set says.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/alignment/correction.h"
#include "analysis/analyse_file.h"
#include "analysis/stretches/played_check.h"
#include "reading/played_set.h"
#include "reading/played_settings.h"
#include "session/session_request.h"

namespace mpxcheck {

// The manifest that says what was played: --manifest, else a set.json beside the first file.
std::optional<std::filesystem::path> played_manifest_path(const SessionRequest& request);

// The files of that manifest as parts of a set played without silence between them; empty when
// there is no manifest or it cannot be read (the alignment then says why).
std::vector<PlayedPart> gapless_parts_for(const SessionRequest& request);

// The played Settings come from --settings, else --manifest, else a set.json beside the reference
// tone's file, else the generator's defaults (0 rad, 1.0). Throws CheckError naming the Settings
// or manifest file when it cannot be used.
// Each tone is paired with what was played (the files' own names when they are mpxtone's or a
// manifest lists them, else the manifest's files in order), which turns the phase over the whole
// circle, signs the separation and gives the recorder's clock offset. A manifest written after
// the recording, or whose files do not match it, is not used for the played values (without
// --settings the correction is withheld). The correction takes the reference tone and the other
// side's tone at its frequency together when both were made with the same Settings. `loopback`
// is the analysis of request.loopback_path, if one was given.
AlignmentOutcome run_alignment(const SessionRequest& request, const std::vector<Analysis>& analyses,
                               const Analysis* loopback = nullptr);

}  // namespace mpxcheck
