#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/in_flight.hpp"
#include "platform/shell.hpp"

namespace velmora::bridge {

// Answers one bridge request exactly once, through the page's success or error callback.
// Copies share the answer: whichever copy answers first wins, later answers are dropped.
// May be moved to and used on any thread.
class Resolver {
 public:
  Resolver(platform::WindowPtr window, std::uint64_t callback, std::uint64_t error);

  void respond(const nlohmann::json& value) const;
  void reject(const nlohmann::json& value) const;

  // Keeps the request's place among its window's requests in flight until the request is answered, or
  // until every copy of the resolver is gone without an answer.
  void hold(InFlightRequests::Place place) const;

 private:
  struct State {
    platform::WindowPtr window;
    std::uint64_t callback;
    std::uint64_t error;
    std::atomic<bool> answered{false};
    std::optional<InFlightRequests::Place> place;
  };
  void answer(std::uint64_t id, const nlohmann::json& value) const;
  std::shared_ptr<State> state_;
};

// One request for the application command handler or a page API module.
struct Request {
  std::string cmd;
  platform::WindowPtr window;
  nlohmann::json payload;
  Resolver resolver;
};

}  // namespace velmora::bridge
