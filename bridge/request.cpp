#include "bridge/request.hpp"

#include <utility>

#include "bridge/reply.hpp"

namespace velmora::bridge {

Resolver::Resolver(platform::WindowPtr window, std::uint64_t callback, std::uint64_t error)
    : state_(std::make_shared<State>()) {
  state_->window = std::move(window);
  state_->callback = callback;
  state_->error = error;
}

void Resolver::hold(InFlightRequests::Place place) const { state_->place = std::move(place); }

void Resolver::respond(const nlohmann::json& value) const { answer(state_->callback, value); }

void Resolver::reject(const nlohmann::json& value) const { answer(state_->error, value); }

void Resolver::answer(std::uint64_t id, const nlohmann::json& value) const {
  if (state_->answered.exchange(true)) return;
  std::string text;
  try {
    text = value.dump();
  } catch (const nlohmann::json::exception& e) {
    // A value the serializer refuses (a string that is not UTF-8) goes to the error callback as its message.
    id = state_->error;
    text = nlohmann::json(e.what()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  send_reply(*state_->window, id, std::move(text));
  state_->place.reset();
}

}  // namespace velmora::bridge
