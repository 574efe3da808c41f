#pragma once

#include <string>
#include <string_view>

// Page text in the texts the shell writes itself: refusals, error texts and log lines.
namespace velmora {

// The text, or its first limits::quoted_characters characters followed by "…" when it is longer. Never
// cuts a UTF-8 sequence apart.
std::string shorten(std::string_view text);

// The text as one log line may carry it: every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 escaped (\n, \r, \t, \xNN, \u0085), backslashes doubled, and cut with "…"
// once the escaped form would pass limits::logged_text_bytes. Nothing a page sends can then move a
// terminal's cursor, change its colours or start a line of its own.
std::string log_text(std::string_view text);

}  // namespace velmora
