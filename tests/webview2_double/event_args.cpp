#include "tests/webview2_double/event_args.hpp"

namespace velmora::webview2_double {

nlohmann::json ResourceResponse::describe() const {
  std::string body;
  if (content_) {
    LARGE_INTEGER start{};
    content_->Seek(start, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(content_->Read(buffer, sizeof(buffer), &read)) && read > 0) body.append(buffer, read);
  }
  return {{"status", status_}, {"reason", narrow(reason_.c_str())}, {"headers", narrow(headers_.c_str())},
          {"has_content", content_ != nullptr}, {"body", body}, {"body_size", body.size()}};
}

}  // namespace velmora::webview2_double
