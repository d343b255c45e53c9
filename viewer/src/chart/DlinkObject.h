#pragma once
// A marked energy range of the current spectrum: two ends snapped to data points and a nib
// on the range's background. After every repaint of the viewer's chart it draws the
// background (a straight line or the library's curve, computed on a copy of the spectrum)
// and a tick at the nib, as the spectrum itself is drawn.
#include <memory>
#include <vector>

#include "ViewerLink.h"
#include "ChartFollower.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class DlinkObject : public com::Object<_DlinkImpl<DlinkObject>, com::SupportsErrorInfo<_Dlink>,
                                       com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Dlink>> {
 public:
  TARNEX_DECL__DLINK

  void follow(std::shared_ptr<chart::Chart> chart);

 private:
  void afterDraw(chart::ChartCanvas& canvas);
  void drawCurve(chart::ChartCanvas& canvas);
  void moveNib(double nx);
  // The spectrum's copy the curve is computed on, made again when its counts or shifts changed.
  ISpectrumDataset& workingCopy();

  ChartFollower drawing_;
  ViewerLink cdoc_;
  com::ComPtr<ISpectrumDataset> spectrum_;
  com::ComPtr<ISpectrumDataset> copy_;
  std::vector<double> copiedFrom_;
  com::ComPtr<ICompositionGroup> kept_;
  double dataX_ = 0, datay_ = 0, dataDX_ = 0, dataDy_ = 0, nibX_ = 0, nibY_ = 0;
  SHORT x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  SHORT bgtype_ = 0;
  bool visible_ = false;
  bool nibVisible_ = false;
  bool selectEnd_ = false;
};

}  // namespace viewer
