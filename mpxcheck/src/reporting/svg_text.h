// Pieces of SVG text shared by the plots, so every plot is well-formed in the same way.
#pragma once

#include <string>

namespace mpxcheck {

// A coordinate to a tenth of a pixel.
std::string svg_number(double value);

// Text as XML character data: well-formed UTF-8 of the code points XML allows (a file name may
// hold any bytes), with markup characters escaped.
std::string svg_escaped(const std::string& text);

// The start of a plot's document: the XML declaration, the <svg> element of the given size in
// pixels (its viewBox the same, so one unit is one pixel) and a white background, which viewers
// that show transparency as a checkerboard would otherwise not draw. The plot ends it with
// "</svg>\n".
std::string svg_document_start(double width_px, double height_px);

}  // namespace mpxcheck
