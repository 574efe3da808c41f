#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/data_folder.hpp"

namespace velmora::platform::gtk {

// Creates `folder` with its parents where missing and makes and removes a file in it (created
// exclusively, never through a link); nothing when that works, otherwise why it did not.
std::optional<std::string> folder_write_failure(const std::string& folder);

// The space an unprivileged writer may still use on the file system holding `folder`, when it can be
// read.
std::optional<std::uint64_t> free_space(const std::string& folder);

// Says once that the signed-in session will not be kept when the data folder cannot be written, and
// once that pages will not be cached when the cache folder cannot.
void check_data_folders(const std::string& data, const std::string& cache);

// Says once that stored data may be lost when the data folder's file system has less than the reserve
// free. Returns whether it has said so (in this call or an earlier one).
bool check_free_space(const std::string& data);

// Checks the free space of the data folder's file system now and then again every
// `low_space_interval` until it has found it low: WebKit tells its client nothing when a write of the
// site's storage fails. Main thread; the checks end with the object.
class LowSpaceWatch {
 public:
  explicit LowSpaceWatch(std::string data);
  ~LowSpaceWatch();
  LowSpaceWatch(const LowSpaceWatch&) = delete;
  LowSpaceWatch& operator=(const LowSpaceWatch&) = delete;

 private:
  static gboolean on_timer(gpointer self);

  std::string data_;
  guint timer_ = 0;
};

}  // namespace velmora::platform::gtk
