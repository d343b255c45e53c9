#pragma once
// Gproject: the project browser framed by a path box and the buttons that ask the host to
// load the selected unit or spectrum. It speaks to its browser only through _PrjBrowse.
#include <memory>
#include <string>

#include "PaneWindow.h"
#include "com/ClassInfo.h"
#include "com/ConnectionPoint.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class BrowserEventSink;

class GprojectObject : public com::Object<_GprojectImpl<GprojectObject>, com::SupportsErrorInfo<_Gproject>,
                                          com::ProvidesClassInfo<Serdalon_coclasses, Serdalon_coclass::Gproject>,
                                          com::ConnectionPointContainer, ui::HostedControl> {
 public:
  TARNEX_DECL__GPROJECT

  GprojectObject();
  ~GprojectObject() override;

  PaneWindow& window() const { return *window_; }
  void enableButtons(bool enabled);

 private:
  void requestLoad(bool replace);

  std::unique_ptr<PaneWindow> window_;
  com::ComPtr<_PrjBrowse> browser_;
  com::ComPtr<BrowserEventSink> sink_;
  com::ComPtr<IConnectionPoint> browserEvents_;
  DWORD cookie_ = 0;
  std::string view_;
  com::ConnectionPoint* events_;
};

}  // namespace serialize
