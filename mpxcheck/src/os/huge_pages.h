// Asking for large pages for large buffers.
#pragma once

#include <cstddef>

namespace mpxcheck {

// Asks the system to back the whole 2 MiB pages within [data, data + bytes) with 2 MiB pages
// when they are first touched, where it does so on request (Linux's transparent huge pages in
// their usual "madvise" mode). A 4-s stretch's buffers are 6 MB each; touched for the first time
// in pages of 4 KiB, their page faults took a tenth of a whole file's analysis. Does nothing
// elsewhere, or when the system says no: the buffer works the same either way.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace mpxcheck
