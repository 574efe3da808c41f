#pragma once

#include <webkit2/webkit2.h>

namespace velmora::bench {

// A web context with a persistent profile of its own under the user's data folder, as the program
// keeps one under its identifier. The caller owns the context.
inline WebKitWebContext* raw_web_context(const char* folder) {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), folder, nullptr);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", data_dir, nullptr);
  g_free(data_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  return context;
}

}  // namespace velmora::bench
