// Chooses what the spectrum plot shows, keeping the drawing code free of analysis decisions.
#pragma once

#include "analysis/analyse_file.h"
#include "reporting/spectrum_plot.h"

namespace mpxcheck {

// The spectrum picture of an analysed file: the composite with its pilot, subcarrier and the
// tone's sidebands marked, or both channels of a calibration file. Keeps pointers into `analysis`.
SpectrumPlot plot_for(const Analysis& analysis);

}  // namespace mpxcheck
