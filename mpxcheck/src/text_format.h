// printf-style text of any length: the one writer both programs share, under the name the
// analyser's files call it by.
#pragma once

#include "formats/text_format.h"

namespace mpxcheck {

using mpx::format_text;

}  // namespace mpxcheck
