// Where in a file: a stretch of sample (frame) indices, as the reader reads back and the analysis
// chooses.
#pragma once

#include <cstddef>

namespace mpxcheck {

// A stretch of sample indices [begin, end).
struct SampleSpan {
  std::size_t begin = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - begin; }
};

}  // namespace mpxcheck
