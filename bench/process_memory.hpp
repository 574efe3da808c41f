#pragma once

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace velmora::bench {

// What the process holds now: its heap in use, after handing back what malloc keeps free, and its
// resident set, in KiB, and its threads.
struct Memory {
  double heap_kib = 0;
  double rss_kib = 0;
  int threads = 0;
};

inline Memory memory_now() {
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  Memory now;
  now.heap_kib = static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  now.rss_kib = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] != '.') ++now.threads;
    }
    closedir(tasks);
  }
  return now;
}

}  // namespace velmora::bench
