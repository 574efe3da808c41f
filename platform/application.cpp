/*
 * Collects the program's hooks in a builder and hands them to a shell backend through a client
 * object. The backend drives everything from its run call: setup and tray events go to the
 * registered hooks, while local requests are answered from the page store.
 */
#include "platform/application.hpp"

#include "pages/local_scheme.hpp"

namespace velmora::platform {

namespace {

// Connects the backend's callbacks to the program's registrations and the embedded pages.
class Application final : public ShellClient {
 public:
  // The context and the shell are held by reference and must outlive this object; the hooks are
  // owned.
  Application(const config::StartupContext& context, ShellBackend& shell, SetupHook setup, InvokeHandler invoke,
              TrayHandler tray)
      : context_(context), shell_(shell), setup_(std::move(setup)), invoke_(std::move(invoke)),
        tray_(std::move(tray)) {}

  std::vector<std::string> document_scripts(const Window&) override { return {}; }

  void on_page_message(Window&, std::string_view) override {}

  std::optional<pages::LocalResponse> on_local_request(const Window& window, std::string_view address) override {
    // The window's origin becomes the one the response allows to read it across origins.
    return pages::resolve_local_request(context_.page_store, address, window.origin());
  }

  bool on_window_event(Window&, const WindowEvent&) override { return false; }

  void on_tray_event(const TrayEvent& event) override {
    // A hook that was never registered is empty, and calling an empty std::function would throw.
    if (tray_) tray_(shell_, event);
  }

  void on_setup() override {
    if (setup_) setup_(shell_);
  }

 private:
  const config::StartupContext& context_;
  ShellBackend& shell_;
  SetupHook setup_;
  InvokeHandler invoke_;
  TrayHandler tray_;
};

}  // namespace

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::system_tray(TrayMenu menu) {
  tray_ = std::move(menu);
  return *this;
}

AppBuilder& AppBuilder::on_system_tray_event(TrayHandler handler) {
  tray_handler_ = std::move(handler);
  return *this;
}

// The hooks are moved out, so a builder is good for one run. The tray menu stays in the builder,
// which must therefore live until the backend returns; a null pointer means no tray was set.
tl::expected<int, std::string> AppBuilder::run(const config::StartupContext& context, ShellBackend& backend) {
  Application app(context, backend, std::move(setup_), std::move(invoke_), std::move(tray_handler_));
  return backend.run(context, tray_ ? &*tray_ : nullptr, app);
}

}  // namespace velmora::platform
