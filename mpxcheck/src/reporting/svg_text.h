#pragma once

#include <string>

namespace mpxcheck {

// Pieces of SVG text shared by the plots.

// A coordinate to a tenth of a pixel.
std::string svg_number(double value);

// Text as XML character data: well-formed UTF-8 of the code points XML allows (a file name may
// hold any bytes), with markup characters escaped.
std::string svg_escaped(const std::string& text);

}  // namespace mpxcheck
