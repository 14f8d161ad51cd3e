#include "os/parallel_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace mpxcheck {

TEST(ParallelJobsTest, EveryJobRunsOnce) {
  // No job, one job, fewer jobs than threads, and many.
  for (const std::size_t count : {0u, 1u, 3u, 1000u}) {
    SCOPED_TRACE("count = " + std::to_string(count));
    std::vector<std::atomic<int>> runs(count);
    run_jobs(count, [&](std::size_t job) { runs.at(job).fetch_add(1); });
    for (std::size_t job = 0; job < count; ++job) EXPECT_EQ(runs[job].load(), 1) << "job " << job;
  }
}

TEST(ParallelJobsTest, TheLowestFailingJobsErrorComesBack) {
  struct Case {
    std::string name;
    std::vector<std::size_t> failing;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      // One job fails: its error.
      {"one", {7}, 7},
      // Several fail, whichever thread reaches its job first: the lowest one's.
      {"several", {40, 3, 2}, 2},
      // The very first job fails.
      {"first", {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run_jobs(50, [&](std::size_t job) {
        for (const std::size_t f : c.failing) {
          if (job == f) throw std::runtime_error("job " + std::to_string(job));
        }
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "job " + std::to_string(c.expected));
    }
  }
}

}  // namespace mpxcheck
