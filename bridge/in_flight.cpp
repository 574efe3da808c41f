/*
 * Keeps one shared count per window label, raised by `take` and lowered when the returned place is
 * released. Places co-own their count, so one can outlive the map entry that `forget` erases.
 */
#include "bridge/in_flight.hpp"

namespace velmora::bridge {

InFlightRequests::Place& InFlightRequests::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    release();
    count_ = std::move(other.count_);
    bytes_ = other.bytes_;
  }
  return *this;
}

InFlightRequests::Place::~Place() { release(); }

void InFlightRequests::Place::release() {
  // Null after a move or an earlier release, so a request is subtracted once.
  if (!count_) return;
  {
    std::lock_guard lock(count_->mutex);
    --count_->requests;
    count_->bytes -= bytes_;
  }
  // Done outside the lock's scope, because the last owner destroys the mutex with the count.
  count_.reset();
}

std::optional<InFlightRequests::Place> InFlightRequests::take(const std::string& window_label, std::size_t bytes) {
  std::shared_ptr<Count> count;
  {
    std::lock_guard lock(mutex_);
    auto& slot = counts_[window_label];
    if (!slot) slot = std::make_shared<Count>();
    count = slot;
  }
  std::lock_guard lock(count->mutex);
  if (count->requests >= max_requests_) return std::nullopt;
  // With a budget of 100, 150 bytes pass on an idle window; then even 1 byte is refused, as 150 +
  // 1 > 100.
  if (count->requests > 0 && count->bytes + bytes > max_bytes_) return std::nullopt;
  ++count->requests;
  count->bytes += bytes;
  return Place(std::move(count), bytes);
}

void InFlightRequests::forget(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  counts_.erase(window_label);
}

}  // namespace velmora::bridge
