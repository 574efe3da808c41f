#include "platform/win32/tray.hpp"

#include "platform/win32/win32_headers.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include "platform/note.hpp"
#include "platform/win32/icon.hpp"
#include "platform/win32/wide_text.hpp"

namespace velmora::platform::win32 {

namespace {

constexpr const wchar_t* tray_class = L"VelmoraTray";
constexpr UINT tray_message = WM_APP + 2;
constexpr UINT icon_id = 1;
// Native ids of the menu items: their index in the menu plus this, so that 0 means none was chosen.
constexpr UINT first_item_id = 1;
constexpr const char* no_tray_note =
    "the desktop has no notification area: the tray icon is missing until one appears";

}  // namespace

tl::expected<std::unique_ptr<Tray>, std::string> Tray::create(const TrayMenu& menu,
                                                              const config::StartupContext& context,
                                                              Listener listener) {
  std::unique_ptr<Tray> tray(new Tray(menu, std::move(listener)));
  if (!tray->create_window(tray_class, WS_POPUP, WS_EX_TOOLWINDOW, L"", 0, 0, 0, 0, nullptr)) {
    return tl::unexpected(std::string("cannot create the tray's window"));
  }
  tray->icon_ = icon_from_rgba(context.tray_icon.rgba, context.tray_icon.width, context.tray_icon.height);
  tray->tip_ = to_wide(context.package.name);
  tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  // Windows lets an elevated program hear this broadcast only when it says so.
  if (tray->taskbar_created_ != 0) ChangeWindowMessageFilterEx(tray->hwnd(), tray->taskbar_created_, MSGFLT_ALLOW, nullptr);
  tray->add_icon();
  return tray;
}

Tray::Tray(const TrayMenu& menu, Listener listener) : menu_(menu), listener_(std::move(listener)) {
  popup_.reset(CreatePopupMenu());
  for (std::size_t i = 0; i < menu_.items.size(); ++i) {
    const TrayMenuItem& item = menu_.items[i];
    if (item.separator) {
      AppendMenuW(popup_.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.checked) flags |= MF_CHECKED;
    AppendMenuW(popup_.get(), flags, first_item_id + i, to_wide(item.title).c_str());
  }
}

Tray::~Tray() {
  if (!added_ || !hwnd()) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd();
  data.uID = icon_id;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

bool Tray::add_icon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd();
  data.uID = icon_id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = tray_message;
  data.hIcon = icon_.get();
  wcsncpy(data.szTip, tip_.c_str(), std::size(data.szTip) - 1);
  // A TaskbarCreated that followed no loss of the icons (another program may send it) finds the icon
  // still there, which refuses a second one: it is brought up to date instead.
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  if (!added_) {
    if (!missing_noted_) note(no_tray_note);
    missing_noted_ = true;
    return false;
  }
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void Tray::report(TrayEventKind kind, std::string id, int x, int y) {
  TrayEvent event;
  event.kind = kind;
  event.id = std::move(id);
  event.x = x;
  event.y = y;
  listener_(event);
}

// The menu is a modal loop of its own; the window must be in the foreground for a click elsewhere
// to close it, and the message posted after it lets the next click reach the task bar again.
void Tray::show_menu(int x, int y) {
  SetForegroundWindow(hwnd());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup_.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                       x, y, 0, hwnd(), nullptr));
  PostMessageW(hwnd(), WM_NULL, 0, 0);
  if (chosen < first_item_id || chosen - first_item_id >= menu_.items.size()) return;
  report(TrayEventKind::MenuItem, menu_.items[chosen - first_item_id].id);
}

LRESULT Tray::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == tray_message) {
    // Version 4: the event in the low word of lparam, the anchor point in wparam.
    const int x = GET_X_LPARAM(wparam);
    const int y = GET_Y_LPARAM(wparam);
    switch (LOWORD(lparam)) {
      case WM_LBUTTONUP:
        report(TrayEventKind::LeftClick, {}, x, y);
        break;
      case WM_LBUTTONDBLCLK:
        report(TrayEventKind::DoubleClick, {}, x, y);
        break;
      case WM_RBUTTONUP:
        report(TrayEventKind::RightClick, {}, x, y);
        break;
      case WM_CONTEXTMENU:
        show_menu(x, y);
        break;
      default:
        break;
    }
    return 0;
  }
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    add_icon();
    return 0;
  }
  return MessageWindow::on_message(message, wparam, lparam);
}

}  // namespace velmora::platform::win32
