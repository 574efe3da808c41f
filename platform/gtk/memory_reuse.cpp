#include "platform/gtk/memory_reuse.hpp"

#include <malloc.h>

namespace velmora::platform::gtk {

namespace {

// A message of a megabyte is read, written out and wrapped into a script in blocks of its size. glibc
// serves blocks past its mapping threshold (128 KiB at first) with fresh mappings and returns them, and
// trims the free top of a heap soon after, so every such message faults its pages in anew. Reading,
// writing out and wrapping a 1 MiB event took 44 ms with glibc's defaults on our machines, three quarters
// of it page faults and copies into fresh pages, and 10 ms with these values. Blocks up to 16 MiB come
// from the heaps, and up to 32 MiB of free memory at the top of a heap is kept for the next message.
constexpr int mapping_threshold = 16 * 1024 * 1024;
constexpr int trim_threshold = 32 * 1024 * 1024;

}  // namespace

void keep_large_blocks_for_reuse() {
  mallopt(M_MMAP_THRESHOLD, mapping_threshold);
  mallopt(M_TRIM_THRESHOLD, trim_threshold);
}

}  // namespace velmora::platform::gtk
