// A file's samples with its bytes read a block ahead on a thread of their own: the system's copy
// of the file (a third of the level pass's time) then runs beside the pass.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "reading/sample_source.h"
#include "reading/sound_file.h"

namespace mpxcheck {

class ByteReadAhead;

// The samples of `file` from its current position, as file.read() gives them, the bytes read in
// blocks of `frames_per_block` frames on a second thread; where no thread can be started, in turn
// with the reads. A read returns no more than is left of the block at hand, so reads of a fixed
// size cut the file where reads of the file itself would. A class: it holds the thread and the
// block being converted.
class ReadAhead : public SampleSource {
 public:
  ReadAhead(SoundFile& file, std::size_t frames_per_block);
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  const SoundFormat& format() const override { return file_.format(); }
  std::size_t read(std::span<double> interleaved) override;

 private:
  SoundFile& file_;
  std::unique_ptr<ByteReadAhead> ahead_;  // empty when no thread could be started
  std::span<const unsigned char> left_;   // of the block at hand, not yet converted
};

}  // namespace mpxcheck
