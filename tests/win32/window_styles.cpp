// Prints the extended style of the top-level window with a given title, for the tests under Wine, where
// X11 shows a window's pixels and state but not the styles Windows keeps for it:
//   window_styles TITLE    one line: the extended style in hex, as 0x...
// Exits with 0 when done, 1 when no top-level window has that title.
#include <cstdio>

#include "platform/win32/win32_headers.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: window_styles TITLE\n", stderr);
    return 2;
  }
  // The titles the tests ask for are ASCII, which the ANSI call takes as it stands.
  const HWND window = FindWindowA(nullptr, argv[1]);
  if (!window) {
    std::fputs("window_styles: no top-level window has that title\n", stderr);
    return 1;
  }
  std::printf("0x%08lx\n", static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  return 0;
}
