#pragma once
// Zoom mode ("Z"): the chart's own zoom and pan, with label dragging, label properties, the
// chart's pop-up menu, a mark from the keyboard and the toolbar's text commands.
#include <QMetaObject>

#include "ChartInteraction.h"
#include "ViewMode.h"
#include "com/ClassInfo.h"
#include "com/Implement.h"
#include "interfaces/ActiveBar.h"

namespace viewer {

class ZoomMode : public com::Object<_ZoomModeImpl<ZoomMode>, com::SupportsErrorInfo<_ZoomMode>,
                                    com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::ZoomMode>>,
                 public ViewMode {
 public:
  TARNEX_DECL__ZOOMMODE

  ZoomMode();
  ~ZoomMode() override;

  void setViewctl(_ViewCtl* viewer) { setViewCtl(viewer); }
  bool enter(SHORT, bool);
  void leave();
  com::ComPtr<IPeak> currentPeak() { return nullptr; }
  ChartInteraction& interaction() { return interaction_; }

 private:
  void addText(bool toSpectrum);

  ChartInteraction interaction_;
  com::ComPtr<IActiveBar> docBar_;
  QMetaObject::Connection clicks_;
};

}  // namespace viewer
