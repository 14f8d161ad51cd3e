// Independent measurements spread over the processor's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace mpxcheck {

// At most this many threads: each stretch measured at once holds a few tens of megabytes.
inline constexpr unsigned most_workers = 4;

// Runs job(0) to job(count - 1), each once, on up to most_workers threads (the calling one among
// them), and returns when all have ended. The jobs must not depend on one another's order. When
// jobs throw, no further job is started and the exception of the lowest-numbered one is rethrown.
void run_jobs(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace mpxcheck
