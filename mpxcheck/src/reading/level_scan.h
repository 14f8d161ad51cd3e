#pragma once

#include <vector>

#include "analysis/channel_levels.h"
#include "reading/sound_file.h"

// The one pass over every sample of the file, in blocks: each channel's levels. Memory stays a
// block of samples plus a few numbers a second, whatever the file's length. Throws CheckError
// when the file ends before the frames its header declares.
std::vector<ChannelLevels> scan_levels(SoundFile& file);
