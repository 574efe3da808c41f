#pragma once

namespace velmora::base {

// One visitor made of several lambdas, one per alternative of a std::variant.
template <typename... Lambdas>
struct Overloaded : Lambdas... {
  using Lambdas::operator()...;
};
// Spelled out for compilers that do not yet deduce an aggregate's template arguments.
template <typename... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

}  // namespace velmora::base
