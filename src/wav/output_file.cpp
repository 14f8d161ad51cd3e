/*
 * Writes the output through a uniquely named temporary file that is registered with file_ops as
 * pending, so an interrupt can remove it. Only commit() moves that file onto the final path, and
 * the destructor discards it otherwise.
 */
#include "wav/output_file.h"

#include <cerrno>

#include "core/console.h"
#include "os/file_ops.h"
#include "platform/replace_file.h"
#include "platform/utf8_path.h"

namespace mpx {

OutputFile::OutputFile(std::string final_path) : final_path_(std::move(final_path)) {
  // The name is the final path plus the process id and the attempt number. An existing file
  // (EEXIST) moves on to the next number, for attempts 0 to 99, and any other error stops at once.
  for (int attempt = 0;; ++attempt) {
    temporary_path_ =
        format_text("%s.%d-%d.partial", final_path_.c_str(), file_ops::process_id(), attempt);
    // Registered before it exists, so that an interrupt arriving just after the file is created
    // still removes it.
    file_ops::set_pending(temporary_path_, -1);
    descriptor_ = file_ops::create_exclusive(temporary_path_);
    if (descriptor_ >= 0) break;
    const int reason = errno;
    file_ops::clear_pending();  // the name is about to change or be given up
    if (reason != EEXIST || attempt == 99) {
      throw RunError(format_text("cannot create output file '%s': %s", final_path_.c_str(),
                                 os_reason(reason).c_str()));
    }
  }
  // Registered again, now with the open descriptor in place of -1.
  file_ops::set_pending(temporary_path_, descriptor_);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() noexcept {
  if (descriptor_ >= 0) file_ops::close_file(descriptor_);
  descriptor_ = -1;
  file_ops::remove_file(temporary_path_);
  file_ops::clear_pending();
}

void OutputFile::write(const std::uint8_t* data, std::size_t size) {
  if (const int reason = file_ops::write_all(descriptor_, data, size)) {
    throw RunError(format_text("cannot write output file '%s': %s", final_path_.c_str(),
                               os_reason(reason).c_str()));
  }
}

void OutputFile::commit() {
  // descriptor_ is cleared before the close, so a failed close leaves nothing for discard() to
  // close again. discard() still removes the temporary file, because committed_ stays false.
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (file_ops::close_file(descriptor) != 0) {
    const int reason = errno;
    throw RunError(format_text("cannot finish output file '%s': %s", final_path_.c_str(),
                               os_reason(reason).c_str()));
  }
  if (const int reason =
          move_replacing(path_from_utf8(temporary_path_), path_from_utf8(final_path_))) {
    throw RunError(format_text("cannot replace output file '%s': %s", final_path_.c_str(),
                               os_reason(reason).c_str()));
  }
  committed_ = true;
  file_ops::clear_pending();
}

}  // namespace mpx
