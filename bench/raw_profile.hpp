#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "pages/page_store.hpp"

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

// Serves the page store's entry whose key is the request's path, as the program's local scheme serves
// its pages without the checks; anything else fails. Register it for the scheme with no user data.
inline void serve_local_page(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  auto bytes = velmora::pages::PageStore::embedded().get(path);
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* data = g_bytes_new(bytes->data(), bytes->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes->size()),
                                   path.ends_with(".svg") ? "image/svg+xml" : "text/html");
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace velmora::bench
