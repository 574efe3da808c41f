#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmora::bridge {

// Counts, per window, the requests taken from its pages and not yet answered, by number and by message
// bytes, so that a page sending without waiting cannot queue work without end. Any thread.
class InFlightRequests {
  struct Count;

 public:
  // The place one request holds until it is answered; destroying it frees the place.
  class Place {
   public:
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&& other) noexcept;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place();

   private:
    friend class InFlightRequests;
    Place(std::shared_ptr<Count> count, std::size_t bytes) : count_(std::move(count)), bytes_(bytes) {}
    void release();
    std::shared_ptr<Count> count_;
    std::size_t bytes_ = 0;
  };

  InFlightRequests(std::size_t max_requests, std::size_t max_bytes) : max_requests_(max_requests), max_bytes_(max_bytes) {}

  // A place for a request of `bytes` from the window's page, or nothing when the window has no room.
  // A request larger than the whole byte budget still gets a place when nothing else is in flight.
  std::optional<Place> take(const std::string& window_label, std::size_t bytes);
  // When the window is gone: a later window of the same label starts afresh, while the places still
  // held by the old one's requests free the old count.
  void forget(const std::string& window_label);

 private:
  struct Count {
    std::mutex mutex;
    std::size_t requests = 0;
    std::size_t bytes = 0;
  };

  const std::size_t max_requests_;
  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Count>> counts_;
};

}  // namespace velmora::bridge
