#pragma once

namespace velmora::platform::gtk {

// Lets the C allocator keep the blocks of large messages for the next one instead of handing them back to
// the system at once. Call once, early; any thread.
void keep_large_blocks_for_reuse();

}  // namespace velmora::platform::gtk
