#pragma once
// Controls made by ProgID and shown in a host window. A control registers its window with
// what it does when the host loads and keeps its design-time properties, and hands the
// handle out through IHostedControl (or as its hWnd); the host finds the window by that
// handle and keeps the property bag.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "com/Com.h"

namespace ui {

// Design-time properties of a control, kept by its host. Names compare without case.
class PropertyBag {
 public:
  com::Variant read(std::string_view name, const com::Variant& fallback) const;
  void write(std::string_view name, const com::Variant& value);

 private:
  std::map<std::string, com::Variant> values_;  // by lower-case name
};

struct HostedWindow {
  QWidget* window = nullptr;
  std::function<void(const PropertyBag&)> readProperties;
  std::function<void(PropertyBag&)> writeProperties;
  // The object that stands for the host window, given by the host; the control's parent.
  com::ComPtr<IDispatch> container;
};

// The handle of a control's window (above 0); unregistered by the control when it goes.
long registerHostedWindow(HostedWindow hosted);
void unregisterHostedWindow(long handle);
// The registered window, or null.
const HostedWindow* hostedWindow(long handle);

// What a host asks a control made by ProgID for: the handle of its registered window.
struct IHostedControl : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("3E1B7C52-8D24-4F6A-B9C0-71A5D2E94F18");
  virtual HRESULT GetWindowHandle(long* handle) = 0;

 protected:
  ~IHostedControl() = default;
};

// IHostedControl for a control class that lists it among its interfaces; the window is
// registered by hostWindow and unregistered by unhostWindow or when the control goes.
class HostedControl : public IHostedControl {
 public:
  using Interface = IHostedControl;
  HRESULT GetWindowHandle(long* handle) override;

 protected:
  ~HostedControl();
  void hostWindow(HostedWindow hosted);
  void unhostWindow();

 private:
  long handle_ = 0;
};

// A control made by ProgID placed in this widget, filling it: its properties are read from
// the bag when it is made, and written back by keepProperties and when the host goes.
class ControlHost : public QWidget {
 public:
  ControlHost(const std::string& progId, std::shared_ptr<PropertyBag> bag, QWidget* parent = nullptr);
  ~ControlHost() override;

  IDispatch* control() const { return control_.get(); }
  QWidget* controlWindow() const { return window_; }
  void keepProperties();
  // The object the control sees as its parent window, until the host goes.
  void setContainer(IDispatch* container);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  com::ComPtr<IDispatch> control_;
  std::shared_ptr<PropertyBag> bag_;
  long handle_ = 0;
  QWidget* window_ = nullptr;
};

}  // namespace ui
