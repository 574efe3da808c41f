#pragma once

#include <chrono>
#include <cstdint>

namespace velmora::platform {

// Below this much free space on the data folder's file system the site's stored data may be lost.
// The engines write cookies and the site's storage in SQLite transactions, each of which needs room for
// its journal besides the pages it changes, and their cache (most often on the same file system) grows
// by tens of MiB in a session of pictures and video; a full file system makes such a write fail,
// after which the engine starts the site's storage afresh. 64 MiB covers a session's cache growth and
// the stores' own few MiB with room to spare while staying far below what any desktop disk keeps free.
constexpr std::uint64_t low_space_reserve = 64ull << 20;

// How often the free space is read again until it is found low. A reading costs microseconds; twice a
// minute finds a disk filling up before most sessions end.
constexpr std::chrono::seconds low_space_interval{30};

}  // namespace velmora::platform
