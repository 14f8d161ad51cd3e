/*
 * Runs numbered jobs on a small pool of threads. Each thread takes the next index from one shared
 * counter until the index passes count or a job has failed.
 */
#include "os/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mpxcheck {

void run_jobs(std::size_t count, const std::function<void(std::size_t)>& job) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min<std::size_t>({count, cores, most_workers});
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_lock;
  std::exception_ptr failure;
  std::size_t failed_job = count;
  const auto work = [&] {
    for (;;) {
      const std::size_t index = next.fetch_add(1);
      // After a failure, jobs already running finish, but no new index is started.
      if (index >= count || failed.load()) return;
      try {
        job(index);
      } catch (...) {
        const std::lock_guard<std::mutex> guard(failure_lock);
        // Only the exception of the lowest failing index is kept, whichever thread failed first.
        if (index < failed_job) {
          failed_job = index;
          failure = std::current_exception();
        }
        failed.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  try {
    // The calling thread is one of the workers, so only workers - 1 threads are started.
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: the jobs run on the threads there are.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mpxcheck
