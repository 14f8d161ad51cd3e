#include "reading/read_ahead.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace mpxcheck {

// Reads a file's bytes on a thread of its own, a block ahead of their conversion. A class: it
// guards the two blocks the threads hand to each other.
class ByteReadAhead {
 public:
  // Blocks of `frames_per_block` frames. Throws std::system_error when no thread can be started.
  ByteReadAhead(SoundFile& file, std::size_t frames_per_block)
      : file_(file), frames_per_block_(frames_per_block), reader_([this] { read_blocks(); }) {}

  ~ByteReadAhead() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      stopped_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }

  ByteReadAhead(const ByteReadAhead&) = delete;
  ByteReadAhead& operator=(const ByteReadAhead&) = delete;

  // The next block's bytes, empty at the end of the file; they stay valid until the next call,
  // which hands the block back to the reader. Rethrows the reader's error once the blocks read
  // before it are taken.
  const std::vector<unsigned char>& next() {
    std::unique_lock<std::mutex> guard(lock_);
    if (holding_) {
      holding_ = false;
      --filled_;
      ++taken_;
      changed_.notify_all();
    }
    changed_.wait(guard, [this] { return filled_ > 0 || failure_; });
    if (filled_ == 0) std::rethrow_exception(failure_);
    holding_ = true;
    return blocks_[taken_ % blocks_.size()];
  }

 private:
  void read_blocks() {
    for (std::size_t made = 0;; ++made) {
      {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return stopped_ || filled_ < blocks_.size(); });
        if (stopped_) return;
      }
      // The block at `made` is the reader's alone until it is counted as filled.
      std::vector<unsigned char>& block = blocks_[made % blocks_.size()];
      try {
        file_.read_bytes(block, frames_per_block_);
      } catch (...) {
        const std::lock_guard<std::mutex> guard(lock_);
        failure_ = std::current_exception();
        changed_.notify_all();
        return;
      }
      {
        const std::lock_guard<std::mutex> guard(lock_);
        ++filled_;
      }
      changed_.notify_all();
      if (block.empty()) return;
    }
  }

  SoundFile& file_;
  std::size_t frames_per_block_;
  std::array<std::vector<unsigned char>, 2> blocks_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;  // blocks read and not yet handed back
  std::size_t taken_ = 0;   // blocks handed back
  bool holding_ = false;    // the pass holds blocks_[taken_ % 2]
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::thread reader_;  // last: started once everything it uses is made
};

ReadAhead::ReadAhead(SoundFile& file, std::size_t frames_per_block) : file_(file) {
  try {
    ahead_ = std::make_unique<ByteReadAhead>(file, frames_per_block);
  } catch (const std::system_error&) {
    // No second thread: the file is read in turn with the reads.
  }
}

ReadAhead::~ReadAhead() = default;

std::size_t ReadAhead::read(std::span<double> interleaved) {
  if (!ahead_) return file_.read(interleaved);
  if (left_.empty()) {
    left_ = ahead_->next();
    if (left_.empty()) return 0;
  }
  const std::size_t frame_bytes = file_.frame_bytes();
  const std::size_t frames =
      std::min(interleaved.size() / file_.format().channel_count, left_.size() / frame_bytes);
  file_.bytes_to_samples(left_.first(frames * frame_bytes),
                         interleaved.first(frames * file_.format().channel_count));
  left_ = left_.subspan(frames * frame_bytes);
  return frames;
}

}  // namespace mpxcheck
