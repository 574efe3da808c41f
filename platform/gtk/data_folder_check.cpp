/*
 * Finds out whether the data and cache folders can be written and whether the data folder's disk
 * is running low, and notes each problem for the user. Writability is tested by creating and
 * removing a file. Free space is read at once and then on a GLib timer, which stops at the first
 * low reading.
 */
#include "platform/gtk/data_folder_check.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/note.hpp"

namespace velmora::platform::gtk {

namespace {

// Private folders: they hold the user's signed-in session.
constexpr int folder_mode = 0700;
// The process id keeps two running instances from colliding on the same probe file.
constexpr const char* probe_name = ".velmora-write-check-{}";

constexpr const char* unwritable_data_kind = "unwritable data folder";
constexpr const char* unwritable_data_note =
    "the signed-in session will not be kept: the data folder {} cannot be written ({}); make it "
    "writable, or set XDG_DATA_HOME to a folder that is";
constexpr const char* unwritable_cache_kind = "unwritable cache folder";
constexpr const char* unwritable_cache_note = "pages and images will not be cached: the cache folder {} cannot be written ({})";
constexpr const char* low_space_kind = "low space";
constexpr const char* low_space_note =
    "the disk of the data folder {} has {} MiB free, less than {} MiB: the site's stored data (the "
    "signed-in session) may be lost; free some space";

}  // namespace

// Creates the folder and its parents if needed, so a missing folder is no failure. Returns the
// system's error text, or nothing when writing works.
std::optional<std::string> folder_write_failure(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), folder_mode) != 0) return std::string(std::strerror(errno));
  const std::string probe = folder + "/" + fmt::format(probe_name, getpid());
  // O_EXCL and O_NOFOLLOW ensure that the probe is a new file, so the unlink below never removes
  // one that was already there.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  close(fd);
  unlink(probe.c_str());
  return std::nullopt;
}

std::optional<std::uint64_t> free_space(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Widening first
  // keeps the product from overflowing where the fields are 32 bits: 16384 blocks of 4096 bytes
  // are 64 MiB.
  return std::uint64_t(info.f_bavail) * info.f_frsize;
}

void check_data_folders(const std::string& data, const std::string& cache) {
  if (const auto failure = folder_write_failure(data)) {
    note_once(unwritable_data_kind, fmt::format(unwritable_data_note, data, *failure));
  }
  if (const auto failure = folder_write_failure(cache)) {
    note_once(unwritable_cache_kind, fmt::format(unwritable_cache_note, cache, *failure));
  }
}

bool check_free_space(const std::string& data) {
  const auto free = free_space(data);
  // An unreadable figure counts as not low, so the watch keeps trying. Exactly 64 MiB is still
  // enough.
  if (!free || *free >= low_space_reserve) return false;
  note_once(low_space_kind, fmt::format(low_space_note, data, *free >> 20, low_space_reserve >> 20));
  return true;
}

LowSpaceWatch::LowSpaceWatch(std::string data) : data_(std::move(data)) {
  // No timer is started when space is already low, as the note has then been given.
  if (!check_free_space(data_)) timer_ = g_timeout_add_seconds(static_cast<guint>(low_space_interval.count()), &LowSpaceWatch::on_timer, this);
}

LowSpaceWatch::~LowSpaceWatch() {
  // The timer holds a bare pointer to this object and must not outlive it.
  if (timer_) g_source_remove(timer_);
}

gboolean LowSpaceWatch::on_timer(gpointer self) {
  auto* watch = static_cast<LowSpaceWatch*>(self);
  if (!check_free_space(watch->data_)) return G_SOURCE_CONTINUE;
  // Cleared because returning G_SOURCE_REMOVE destroys the source; the destructor would otherwise
  // remove an id that no longer exists.
  watch->timer_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace velmora::platform::gtk
