// The proof of performance in the report: one table of the figures at each tone frequency, then
// crosstalk, the 38 kHz carrier, the pilot and the noise; and the same as the JSON object "proof".
#pragma once

#include <string>

#include "analysis/proof/proof.h"
#include "reporting/json_writer.h"

namespace mpxcheck {

std::string proof_text(const Proof& proof);

// {"proof": {...}} with the keys in a fixed order, null where a figure is missing.
JsonMember proof_json(const Proof& proof);

}  // namespace mpxcheck
