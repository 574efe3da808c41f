#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace velmora::config {

// A compiled regular expression (PCRE2, UTF and UCP): the rule that addresses handed to the desktop
// must match, and the rule for the names pages give.
class Regex {
 public:
  // Compiles the pattern once; the error text is PCRE2's description and offset.
  static tl::expected<Regex, std::string> create(std::string_view pattern);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // A search anywhere in the text; the pattern's own anchors decide where it may match.
  // Text that is not valid UTF-8 never matches. Safe to call from any thread.
  bool matches(std::string_view text) const;

  const std::string& pattern() const { return pattern_; }

 private:
  struct Code;
  Regex(std::string pattern, std::unique_ptr<Code> code);
  std::string pattern_;
  std::unique_ptr<Code> code_;
};

}  // namespace velmora::config
