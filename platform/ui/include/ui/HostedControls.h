#pragma once
// Controls made by ProgID and shown in a host window. A control registers its window with
// what it does when the host loads and keeps its design-time properties, and hands the
// handle out as its hWnd; the host finds the window by that handle and keeps the property
// bag.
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
