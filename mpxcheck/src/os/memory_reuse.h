// How freed memory goes back to the system.
#pragma once

namespace mpxcheck {

// Keeps freed buffers of up to a few tens of megabytes inside the process for the next stretch's
// measurement, whichever thread measures it. Each stretch fills buffers of several megabytes and
// frees them; returned to the system, every page of the next one is mapped and zeroed again, which
// took longer than the measurements themselves. The peak memory stays what it was.
void keep_freed_memory();

}  // namespace mpxcheck
