/*
 * Shows the window of a COM control inside a Qt widget. A control registers its window under a
 * number, and ControlHost creates the control, asks it for that number and looks the window up in
 * the shared registry. The host passes the property bag to the control on creation and again on
 * destruction, for reading and writing.
 */
#include "ui/HostedControls.h"

#include <stdexcept>

#include "ui/NoCase.h"

namespace ui {
namespace {

struct Registry {
  long last = 0;
  std::map<long, HostedWindow> windows;
};

Registry& registry() {
  static Registry hosted;
  return hosted;
}

}  // namespace

com::Variant PropertyBag::read(std::string_view name, const com::Variant& fallback) const {
  auto found = values_.find(lowerCase(name));
  return found == values_.end() ? fallback : found->second;
}

void PropertyBag::write(std::string_view name, const com::Variant& value) { values_[lowerCase(name)] = value; }

long registerHostedWindow(HostedWindow hosted) {
  // Handles start at 1 and are not reused, which leaves 0 to mean that no window is hosted.
  const long handle = ++registry().last;
  registry().windows.emplace(handle, std::move(hosted));
  return handle;
}

void unregisterHostedWindow(long handle) { registry().windows.erase(handle); }

// The pointer stays valid until the handle is unregistered, since map entries do not move.
const HostedWindow* hostedWindow(long handle) {
  auto found = registry().windows.find(handle);
  return found == registry().windows.end() ? nullptr : &found->second;
}

HRESULT HostedControl::GetWindowHandle(long* handle) {
  if (!handle) return E_POINTER;
  *handle = handle_;
  return S_OK;
}

HostedControl::~HostedControl() { unhostWindow(); }

void HostedControl::hostWindow(HostedWindow hosted) {
  // A control hosts one window at a time: the former entry goes before the new one gets its
  // handle.
  unhostWindow();
  handle_ = registerHostedWindow(std::move(hosted));
}

void HostedControl::unhostWindow() {
  if (handle_) unregisterHostedWindow(handle_);
  handle_ = 0;
}

namespace {

// The control's window handle: through IHostedControl, else its hWnd property.
long windowHandleOf(IDispatch* control) {
  if (auto hosted = com::ComPtr<IDispatch>(control).query<IHostedControl>()) {
    long handle = 0;
    COM_CHECK(hosted->GetWindowHandle(&handle));
    return handle;
  }
  return com::getProperty(control, "hWnd").toLong();
}

}  // namespace

ControlHost::ControlHost(const std::string& progId, std::shared_ptr<PropertyBag> bag, QWidget* parent)
    : QWidget(parent), control_(com::createObject<IDispatch>(progId)), bag_(std::move(bag)) {
  handle_ = windowHandleOf(control_.get());
  const HostedWindow* hosted = hostedWindow(handle_);
  // A handle of 0 or one that is no longer registered ends here too.
  if (!hosted || !hosted->window) throw std::runtime_error(progId + " has no window to show");
  // A control that cannot read its properties fails its load before it is placed.
  if (hosted->readProperties) hosted->readProperties(*bag_);
  window_ = hosted->window;
  window_->setParent(this);
  window_->setGeometry(rect());
  window_->show();
}

ControlHost::~ControlHost() {
  // The properties are written while the control and its registry entry still exist; releasing the
  // control below may remove both.
  keepProperties();
  setContainer(nullptr);
  // The control owns its window: it leaves this widget before the control goes.
  if (hostedWindow(handle_) && window_) window_->setParent(nullptr);
  window_ = nullptr;
  control_.reset();
}

void ControlHost::keepProperties() {
  const HostedWindow* hosted = hostedWindow(handle_);
  if (hosted && hosted->writeProperties) hosted->writeProperties(*bag_);
}

void ControlHost::setContainer(IDispatch* container) {
  // Looks in the registry directly because hostedWindow gives only const access.
  auto found = registry().windows.find(handle_);
  if (found != registry().windows.end()) found->second.container = container;
}

void ControlHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (window_) window_->setGeometry(rect());
}

}  // namespace ui
