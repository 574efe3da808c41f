// Plays the two halves of an Explorer restart to a running client, for the tray tests under Wine, whose
// own shell never restarts:
//   taskbar_restart forget     the notification area forgets the client's icon, as a restarted task bar
//                              starts with none;
//   taskbar_restart broadcast  TaskbarCreated goes to every top-level window, as a new task bar sends it,
//                              and each has handled it when this program ends.
// Exits with 0 when done, 1 when there is no client's tray window or the notification area refuses.
#include <cstdio>
#include <cstring>

#include "platform/win32/win32_headers.hpp"

#include <shellapi.h>

namespace {

// The client's hidden tray window and the id of its one icon.
constexpr const wchar_t* tray_class = L"VelmoraTray";
constexpr UINT icon_id = 1;

int forget() {
  const HWND tray = FindWindowW(tray_class, nullptr);
  if (!tray) {
    std::fputs("taskbar_restart: no tray window of the client\n", stderr);
    return 1;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = tray;
  data.uID = icon_id;
  if (!Shell_NotifyIconW(NIM_DELETE, &data)) {
    std::fputs("taskbar_restart: the notification area has no icon of the client\n", stderr);
    return 1;
  }
  return 0;
}

int broadcast() {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  // Sent rather than posted, so that every window has taken the message when this program ends.
  if (taskbar_created == 0 ||
      !SendMessageTimeoutW(HWND_BROADCAST, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr)) {
    std::fputs("taskbar_restart: cannot broadcast TaskbarCreated\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "forget") == 0) return forget();
  if (argc == 2 && std::strcmp(argv[1], "broadcast") == 0) return broadcast();
  std::fputs("usage: taskbar_restart forget|broadcast\n", stderr);
  return 2;
}
