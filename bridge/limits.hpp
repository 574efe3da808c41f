#pragma once

#include <chrono>
#include <cstddef>

// Every bound on a size or count that a page controls through the bridge, in one place.
namespace velmora::bridge::limits {

// The longest message a page may post. Far above anything the site sends (its largest requests are a
// few kilobytes); a longer text is refused before it is parsed, so that no page can make the main
// thread parse and copy hundreds of megabytes.
inline constexpr std::size_t max_message_bytes = std::size_t{64} << 20;

// The deepest a message may nest arrays and objects. Parsing is iterative, but writing, copying and
// comparing a value recurse once per level, on the main thread and the task pool alike; 512 levels
// keep that to a few hundred kilobytes of stack at most, and no request of the site nests beyond ten.
inline constexpr int max_nesting_depth = 512;

// The largest payload, as JSON text, that one emit may carry. Every receiving page compiles the
// event script that holds it; 16 MiB is far above any event the site sends and keeps one emit to a
// few windows within a few hundred megabytes in all.
inline constexpr std::size_t max_emit_payload_bytes = std::size_t{16} << 20;

// How many characters of a page value a refusal or error text quotes before it is cut and marked.
// Enough to recognise an address or a name; a page that sends megabytes gets back a short line.
inline constexpr std::size_t quoted_characters = 200;

// How many bytes of page text, after escaping, one log line carries per quoted value. Keeps a line
// that quotes a page value twice under a kilobyte.
inline constexpr std::size_t logged_text_bytes = 160;

// Lines of one kind written to standard error per window of time; the lines over that are counted and
// the count goes out with the next line written. A page that repeats a failing request thousands of
// times a second thus leaves a few lines, not gigabytes.
inline constexpr std::size_t log_lines_per_window = 20;
inline constexpr std::chrono::seconds log_window{10};

// Windows open at once, the two of start-up included. Each window starts a web process of about
// 200 MB; the site uses two or three, and sixteen keeps the worst case near 3 GB.
inline constexpr std::size_t max_open_windows = 16;

// Bytes of a window title. An X11 title property over 16 MiB ends the connection, and with it the
// client; no taskbar or window switcher shows more than a few hundred characters.
inline constexpr std::size_t max_title_bytes = 4096;

}  // namespace velmora::bridge::limits
