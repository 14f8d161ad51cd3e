// Where a file's bytes go: an output file, or standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpx {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all bytes or throws RunError naming where they were going and why.
  virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace mpx
