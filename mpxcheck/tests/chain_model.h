// The numpy model of a stereo chain, beside the test-file generator.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

inline std::string stereo_chain_script() {
  return (std::filesystem::path(make_mpx_script).parent_path() / "stereo_chain.py").string();
}
