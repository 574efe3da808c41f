// A stand-in for the web view, FOR TESTS ONLY: the test build of the Windows program links it in place
// of the real engine, so that the shell's windows, tray, loop and commands run under Wine, where no
// web-view runtime exists. It shows no page and runs no script: it is a child window that fills its
// parent and paints one solid colour. In a transparent window it paints only a panel with rounded
// corners, the way the splash page draws its card, and nothing in the corners: like WebView2 with its
// background at alpha 0, it leaves them to whatever is behind the window.
#include <utility>

#include "platform/win32/message_window.hpp"
#include "platform/win32/unique_handle.hpp"
#include "platform/win32/web_view_host.hpp"

namespace velmora::platform::win32 {

namespace {

constexpr const wchar_t* blank_view_class = L"VelmoraBlankViewForTests";
constexpr COLORREF panel_colour = RGB(0x1f, 0x6f, 0xeb);
// The radius of the panel's corners, in device pixels: enough to leave a corner pixel undrawn.
constexpr int corner_radius = 48;
constexpr const char* nothing_to_print = "the test stand-in for the web view has no page to print";

class BlankViewHost final : public WebViewHost, private MessageWindow {
 public:
  explicit BlankViewHost(bool transparent) : transparent_(transparent) {}

  bool create(HWND parent) {
    RECT area{};
    GetClientRect(parent, &area);
    return create_window(blank_view_class, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, L"", 0, 0, area.right,
                         area.bottom, parent);
  }

  void set_bounds(const RECT& bounds) override {
    SetWindowPos(hwnd(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void navigate(const std::string& address) override { url_ = address; }
  void load_html(const std::string&) override { url_ = blank_address; }
  std::string url() const override { return url_; }
  std::optional<PageOrigin> page_origin() const override { return std::nullopt; }
  // There is no page: the script is dropped, which is what its completion reports.
  void run_script(const std::string&, std::function<void()> done) override {
    if (done) done();
  }
  Status print() override { return tl::unexpected(std::string(nothing_to_print)); }
  // The stand-in draws nothing and takes no keys.
  void set_visible(bool) override {}
  void focus() override {}
  void parent_moved() override {}

 private:
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      paint();
      return 0;
    }
    // The pointer belongs to the window: its cursor, its hit test for a page's drag regions.
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    return MessageWindow::on_message(message, wparam, lparam);
  }

  void paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd(), &paint);
    RECT area{};
    GetClientRect(hwnd(), &area);
    const UniqueBrush panel(CreateSolidBrush(panel_colour));
    if (transparent_) {
      const UniqueRegion rounded(CreateRoundRectRgn(area.left, area.top, area.right + 1, area.bottom + 1,
                                                    corner_radius, corner_radius));
      FillRgn(dc, rounded.get(), panel.get());
    } else {
      FillRect(dc, &area, panel.get());
    }
    EndPaint(hwnd(), &paint);
  }

  const bool transparent_;
  std::string url_;
};

}  // namespace

tl::expected<std::unique_ptr<WebViewHost>, std::string> create_web_view_host(HWND parent, const WebViewSetup& setup,
                                                                             WebViewEvents&) {
  auto host = std::make_unique<BlankViewHost>(setup.transparent);
  if (!host->create(parent)) return tl::unexpected(std::string("the stand-in view cannot be created"));
  return host;
}

}  // namespace velmora::platform::win32
